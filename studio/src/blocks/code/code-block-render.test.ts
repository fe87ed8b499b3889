// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import type { BlockRenderContext } from "../../editor/surface/block-kinds";
import { runTitles } from "../../runners/messages";
import { renderCodeBlock } from "./code-block";
import "./index";

function context(source: string, readOnly = false, written: string[] = []): BlockRenderContext {
  const info = /^`{3,}(.*)$/m.exec(source)?.[1] ?? "";
  return {
    block: { kind: "code", from: 0, to: source.length, source, info },
    readOnly,
    documentText: () => source,
    replaceSource: (text) => written.push(text),
    revealOffset: () => undefined,
  };
}

const runButton = (dom: HTMLElement) => dom.querySelector<HTMLButtonElement>(".code-block__run");

describe("the code block's run control", () => {
  it.each([
    ["a language that is only edited", "```rust\nfn main() {}\n```"],
    ["plain text", "```\nsome text\n```"],
  ])("shows no Run button for %s", (_name, source) => {
    const { dom } = renderCodeBlock(context(source));
    expect(runButton(dom)).toBeNull();
    expect(dom.querySelector(".code-block__code")?.textContent).toBe(source.split("\n")[1]);
  });

  it("offers Run for Python, titled for an isolated environment", () => {
    const run = runButton(renderCodeBlock(context("```py\nprint(1)\n```")).dom);
    expect(run?.textContent).toBe("Run");
    expect(run?.title).toBe(runTitles.isolated);
  });

  it("offers Run for a diagram in an editable view, titled for diagrams, disabled when blank", () => {
    const run = runButton(renderCodeBlock(context("```mermaid\ngraph TD; A-->B\n```")).dom);
    expect(run?.textContent).toBe("Run");
    expect(run?.title).toBe(runTitles.mermaid);
    expect(run?.disabled).toBe(false);
    expect(runButton(renderCodeBlock(context("```mermaid\n  \n```")).dom)?.disabled).toBe(true);
    expect(runButton(renderCodeBlock(context("```mermaid\ngraph TD\n```", true)).dom)).toBeNull();
  });

  it("rewrites only the fence's language when another is chosen", () => {
    const written: string[] = [];
    const { dom } = renderCodeBlock(context("```js title=a\nlet a = 1;\n```", false, written));
    const select = dom.querySelector<HTMLSelectElement>("select.code-block__language")!;
    expect(select.selectedOptions[0]?.textContent).toBe("JavaScript");
    const python = [...select.options].find((option) => option.textContent === "Python")!;
    select.value = python.value;
    select.dispatchEvent(new Event("change"));
    expect(written).toEqual(["```python title=a\nlet a = 1;\n```"]);
  });
});
