// @vitest-environment happy-dom
import { EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import type { RunResult } from "../../runners/run-result";
import { languageToken } from "./code-fence";
import { languageLabel, languageMenu } from "./code-languages";
import { CodeRun } from "./code-run";
import { codeTexts } from "./messages";
import { chartFromResult, resultChartTitle } from "./result-chart";
import { escapeCell, outputText, sourceWithBlockAfter, tableMarkdown } from "./result-markdown";
import { keepRunRecord, runRecordAt, runRecordsField } from "./run-records";

describe("a table result as Markdown", () => {
  it.each([
    ["a pipe", "a|b", "a\\|b"],
    ["markup", "*x* _y_ `z`", "\\*x\\* \\_y\\_ \\`z\\`"],
    ["a backslash before a pipe", "\\|", "\\\\\\|"],
    ["HTML", "<b>&amp;</b>", "&lt;b&gt;&amp;amp;&lt;/b&gt;"],
    ["line breaks", "one\ntwo\r\nthree\rfour", "one two three four"],
  ])("escapes %s", (_name, text, escaped) => {
    expect(escapeCell(text)).toBe(escaped);
  });

  it("writes a header, a rule and one row per result row, objects as JSON", () => {
    expect(tableMarkdown(["name", "n|x"], [["a", 1], [null, { k: [1, 2] }], ["short"]])).toBe(
      ["| name | n\\|x |", "| --- | --- |", "| a | 1 |", '|  | {"k":[1,2]} |', "| short |  |"].join(
        "\n",
      ),
    );
  });

  it("copies each kind of output as the writer would paste it", () => {
    const results: [RunResult, string][] = [
      [{ kind: "text", text: "hello" }, "hello"],
      [{ kind: "error", text: "bad" }, "bad"],
      [{ kind: "svg", svg: "<svg/>" }, "<svg/>"],
      [{ kind: "table", columns: ["a"], rows: [[1]], text: "log" }, "| a |\n| --- |\n| 1 |"],
    ];
    for (const [result, text] of results) expect(outputText(result)).toBe(text);
  });

  it.each([
    ["at the end of the document", "", "```js\n1\n```\n\n| a |"],
    ["right before the next line", "\nNext", "```js\n1\n```\n\n| a |\n"],
    ["before a blank line", "\n\nNext", "```js\n1\n```\n\n| a |"],
  ])("inserts the table after the block %s", (_name, following, expected) => {
    expect(sourceWithBlockAfter("```js\n1\n```", "| a |", following)).toBe(expected);
  });
});

describe("the block's languages", () => {
  it.each([
    ["js title", "js", "JavaScript"],
    ["  PY  ", "PY", "Python"],
    ["c++", "c++", "C++"],
    ["", "", "Plain text"],
    ["weird-lang extra", "weird-lang", "weird-lang"],
  ])("reads %j as token %j labelled %j", (info, token, label) => {
    expect(languageToken(info)).toBe(token);
    expect(token === "" ? "Plain text" : languageLabel(token)).toBe(label);
  });

  it("keeps an unknown token as its own menu entry", () => {
    expect(languageMenu("mermaid").map((entry) => entry.label)).not.toContain("mermaid");
    expect(languageMenu("weird").at(-1)).toEqual({ label: "weird", token: "weird", aliases: [] });
    expect(languageMenu("")[0]?.label).toBe("Plain text");
  });
});

/** A runner whose runs settle when the test says so. */
function manualRunner() {
  const pending: { source: string; signal: AbortSignal; settle: (result: RunResult) => void }[] =
    [];
  const runner = (source: string, signal: AbortSignal) =>
    new Promise<RunResult>((settle) => pending.push({ source, signal, settle }));
  return { runner, pending };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("a block's run", () => {
  it("runs, then shows the result with the source it came from", async () => {
    const { runner, pending } = manualRunner();
    const control = new CodeRun(runner);
    control.start("graph TD; A-->B");
    expect(control.getSnapshot().phase).toBe("running");
    pending[0]!.settle({ kind: "svg", svg: "<svg/>" });
    await flush();
    expect(control.getSnapshot()).toEqual({
      phase: "settled",
      result: { kind: "svg", svg: "<svg/>" },
      ranSource: "graph TD; A-->B",
    });
  });

  it("drops the answer of a run a newer one replaced", async () => {
    const { runner, pending } = manualRunner();
    const control = new CodeRun(runner);
    control.start("first");
    control.start("second");
    expect(pending[0]!.signal.aborted).toBe(true);
    pending[1]!.settle({ kind: "text", text: "from second" });
    pending[0]!.settle({ kind: "text", text: "from first" });
    await flush();
    expect(control.getSnapshot().result).toEqual({ kind: "text", text: "from second" });
  });

  it("stops: the run is aborted, the output says so and a late answer is dropped", async () => {
    const { runner, pending } = manualRunner();
    const control = new CodeRun(runner);
    control.start("loop");
    control.stop();
    expect(pending[0]!.signal.aborted).toBe(true);
    pending[0]!.settle({ kind: "text", text: "late" });
    await flush();
    expect(control.getSnapshot()).toEqual({
      phase: "settled",
      result: { kind: "text", text: codeTexts.stopped },
      ranSource: "loop",
    });
  });

  it("turns a runner that throws into an error result", async () => {
    const control = new CodeRun(() => {
      throw new Error("");
    });
    control.start("x");
    await flush();
    expect(control.getSnapshot().result).toEqual({ kind: "error", text: codeTexts.couldNotRun });
  });
});

describe("results kept beside the document", () => {
  const doc = "Intro\n\n```mermaid\ngraph TD\n```\n";
  const at = doc.indexOf("```");
  const record = { result: { kind: "text", text: "ok" } as RunResult, ranSource: "graph TD" };

  function withRecord() {
    const state = EditorState.create({ doc, extensions: runRecordsField });
    return state.update({ effects: keepRunRecord.of({ at, record }) }).state;
  }

  it("follows its block through edits before it and inside it", () => {
    let state = withRecord();
    state = state.update({ changes: { from: 0, insert: "More. " } }).state;
    expect(runRecordAt(state, at + 6)).toBe(record);
    state = state.update({ changes: { from: at + 6 + 12, insert: "  A-->B\n" } }).state;
    expect(runRecordAt(state, at + 6)).toBe(record);
  });

  it("is forgotten with its block, or when cleared", () => {
    const removed = withRecord().update({ changes: { from: at - 2, to: doc.length } }).state;
    expect(runRecordAt(removed, at - 2)).toBeNull();
    const cleared = withRecord().update({ effects: keepRunRecord.of({ at, record: null }) }).state;
    expect(runRecordAt(cleared, at)).toBeNull();
  });

  const blockEnd = doc.length - 1;
  it.each([
    ["the block deleted from its start", { from: at, to: blockEnd }, at, "forgotten"],
    ["the block deleted with its line break", { from: at, to: doc.length }, at, "forgotten"],
    ["the block's first character deleted", { from: at, to: at + 1 }, at, "forgotten"],
    ["the line break before it deleted", { from: at - 1, to: at }, at - 1, "kept"],
    [
      "the block rewritten from its start",
      { from: at, to: blockEnd, insert: "```js\ngraph TD\n```" },
      at,
      "kept",
    ],
    ["text written after it", { from: doc.length, insert: "More." }, at, "kept"],
  ])("after %s, the result is %s", (_name, change, where, outcome) => {
    const changed = withRecord().update({ changes: change }).state;
    expect(runRecordAt(changed, where)).toBe(outcome === "kept" ? record : null);
  });

  it("finds nothing in a document that never kept a result", () => {
    expect(runRecordAt(EditorState.create({ doc }), at)).toBeNull();
  });
});

describe("a chart from a table result", () => {
  it("plots the first all-number column against the first other column", () => {
    const source = chartFromResult(
      ["city", "mixed", "people", "area"],
      [
        ["Oslo", 1, 700, 454],
        ["Bergen", "n/a", 285, 465],
      ],
    );
    expect(source).not.toBeNull();
    const lines = source!.split("\n");
    expect(lines[0]).toBe("```tavo-chart");
    expect(lines.at(-1)).toBe("```");
    expect(JSON.parse(lines.slice(1, -1).join("\n"))).toEqual({
      type: "bar",
      title: resultChartTitle,
      seriesName: "people",
      labels: ["Oslo", "Bergen"],
      values: [700, 285],
    });
  });

  it("numbers the rows when the number column is the only one", () => {
    const body = chartFromResult(["n"], [[3], [4]])!
      .split("\n")
      .slice(1, -1)
      .join("\n");
    expect(JSON.parse(body)).toMatchObject({ labels: ["1", "2"], values: [3, 4] });
  });

  it.each([
    ["no rows", ["a"], []],
    ["numbers as text", ["a"], [["1"], ["2"]]],
    ["a non-finite number", ["a"], [[1], [Number.POSITIVE_INFINITY]]],
    ["a missing cell", ["a", "b"], [["x", 1], ["y"]]],
  ])("offers no chart for %s", (_name, columns, rows) => {
    expect(chartFromResult(columns as string[], rows as (string | number)[][])).toBeNull();
  });
});
