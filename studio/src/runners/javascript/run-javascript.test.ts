// These run blocks in the real engine, loaded from the package's own WebAssembly file.

import { createRequire } from "node:module";
import { describe, expect, it } from "vitest";
import { javascriptTexts, runTexts } from "../messages";
import type { RunResult } from "../run-result";
import { runJavaScript } from "./run-javascript";
import { maxConsoleCalls, serialiseLimits } from "./serialise-limits";

const wasmLocation = createRequire(import.meta.url).resolve(
  "@jitl/quickjs-wasmfile-release-sync/wasm",
);

function run(source: string, limits: { timeoutMs?: number; maxOutputChars?: number } = {}) {
  return runJavaScript(
    { source, timeoutMs: limits.timeoutMs ?? 2000, maxOutputChars: limits.maxOutputChars ?? 32768 },
    { wasmLocation },
  );
}

function textOf(result: RunResult): string {
  if (result.kind === "text" || result.kind === "error") return result.text;
  if (result.kind === "table") return result.text ?? "";
  return "";
}

describe("running a block", () => {
  it.each<[string, string, RunResult]>([
    ["top-level return", "return 42", { kind: "text", text: "42" }],
    ["completion value", "const a = 2; a * 21", { kind: "text", text: "42" }],
    [
      "console lines then the value",
      "console.log('a', 1, {b: [2]}); console.warn(null); 'end'",
      {
        kind: "text",
        text: 'a 1 {"b":[2]}\nnull\nend',
      },
    ],
    ["no value", "let x = 1;", { kind: "text", text: javascriptTexts.noOutput }],
    [
      "resolved promise",
      "async function f() { await null; return 'late'; } f()",
      {
        kind: "text",
        text: "late",
      },
    ],
    [
      "non-finite numbers as text",
      "[NaN, Infinity]",
      {
        kind: "table",
        columns: ["Value"],
        rows: [["NaN"], ["Infinity"]],
      },
    ],
    [
      "plain object as Key and Value",
      "({ a: 1, b: { c: 2 } })",
      {
        kind: "table",
        columns: ["Key", "Value"],
        rows: [
          ["a", 1],
          ["b", '{"c":2}'],
        ],
      },
    ],
    [
      "console.table when the value is no table",
      "console.table([[1, 2]]); 'done'",
      {
        kind: "table",
        columns: ["Column 1", "Column 2"],
        rows: [[1, 2]],
      },
    ],
    ["compile error", "let = ;", { kind: "error", text: expect.stringMatching(/./) as string }],
    [
      "thrown error's message",
      "throw new TypeError('bad input')",
      {
        kind: "error",
        text: "bad input",
      },
    ],
    ["rejected promise", "Promise.reject(new Error('nope'))", { kind: "error", text: "nope" }],
    [
      "unresolved promise",
      "new Promise(() => {})",
      {
        kind: "error",
        text: javascriptTexts.promisePending,
      },
    ],
    ["source over the size limit", "1;".repeat(50_001), { kind: "error", text: runTexts.tooLarge }],
  ])("%s", async (_name, source, expected) => {
    expect(await run(source)).toEqual(expected);
  });

  it("says the sandbox could not start when the engine cannot load", async () => {
    const result = await runJavaScript(
      { source: "1", timeoutMs: 2000, maxOutputChars: 32768 },
      { wasmLocation: "/nonexistent/engine.wasm" },
    );
    expect(result).toEqual({ kind: "error", text: javascriptTexts.noStart });
  });

  it("does not retry other compile errors as a function body", async () => {
    const result = await run("console.log('ran'); let = ;");
    expect(result.kind).toBe("error");
    expect(textOf(result)).not.toContain("ran");
  });

  it("offers no network, module loading or host objects", async () => {
    const result = await run(
      "[typeof fetch, typeof XMLHttpRequest, typeof WebSocket, typeof window, typeof self," +
        " typeof postMessage, typeof WebAssembly]",
    );
    expect(result).toEqual({
      kind: "table",
      columns: ["Value"],
      rows: Array.from({ length: 7 }, () => ["undefined"]),
    });
    const imported = await run("import('https://example.com/x.js')");
    expect(imported.kind).toBe("error");
  });

  it("serialises with the console's own built-ins even when the block replaces them", async () => {
    const result = await run(
      "Object.keys = () => []; JSON.stringify = () => 'x'; Array.isArray = () => false;" +
        " console.log({ a: [1] }); 7",
    );
    expect(result).toEqual({ kind: "text", text: '{"a":[1]}\n7' });
  });
});

describe("limits", () => {
  it("shapes 300 objects into a table of 200 rows that says it was shortened", async () => {
    const result = await run("Array.from({ length: 300 }, (_, i) => ({ id: i, name: 'n' + i }))");
    expect(result.kind).toBe("table");
    if (result.kind !== "table") return;
    expect(result.columns).toEqual(["id", "name"]);
    expect(result.rows).toHaveLength(200);
    expect(result.rows[199]).toEqual([199, "n199"]);
    expect(result.text).toBe(javascriptTexts.shortenedNote);
  });

  it.each([
    ["a cycle", "const a = { n: 1 }; a.self = a; console.log(a)", '{"n":1,"self":"[Circular]"}'],
    ["a repeated object", "const o = {}; console.log([o, o])", '[{},"[Circular]"]'],
    [
      "nesting past the depth limit",
      "console.log([[[[[[1]]]]]])",
      `[[[[[${JSON.stringify(javascriptTexts.limitMarker)}]]]]]`,
    ],
  ])("writes %s", async (_name, source, line) => {
    const text = textOf(await run(source));
    expect(text.split("\n")[0]).toBe(line);
  });

  it("cuts strings, keys and key names to their limits", async () => {
    const result = await run(
      "const o = {}; for (let i = 0; i < 30; i++) o['k' + i] = i;" +
        " o['k'.repeat(200)] = 1;" +
        " console.log(JSON.stringify([Object.keys(o).length]));" +
        " console.log({ s: 'y'.repeat(5000) }); console.log(o);",
    );
    const lines = textOf(result).split("\n");
    expect(lines[0]).toBe("[31]");
    const cutString = JSON.parse(lines[1] ?? "") as { s: string };
    expect(cutString.s).toHaveLength(serialiseLimits.maxStringChars);
    const cutObject = JSON.parse(lines[2] ?? "") as Record<string, number>;
    expect(Object.keys(cutObject)).toHaveLength(serialiseLimits.maxObjectKeys);
    expect(lines.at(-1)).toBe(javascriptTexts.shortenedLine);
  });

  it("stops following a value after its node budget", async () => {
    const result = await run(
      "console.log(Array.from({ length: 150 }, () => Array.from({ length: 20 }, () => 1)))",
    );
    const logged = JSON.parse(textOf(result).split("\n")[0] ?? "") as number[][];
    const nodes = logged.reduce((total, row) => total + 1 + row.length, 1);
    expect(nodes).toBeLessThanOrEqual(serialiseLimits.maxNodes);
    expect(logged.length).toBeLessThan(150);
  });

  it("accepts at most 500 console calls", async () => {
    const result = await run("for (let i = 0; i < 600; i++) console.log(i)");
    const lines = textOf(result).split("\n");
    expect(lines).toHaveLength(maxConsoleCalls + 1);
    expect(lines[maxConsoleCalls - 1]).toBe(String(maxConsoleCalls - 1));
    expect(lines[maxConsoleCalls]).toBe(javascriptTexts.shortenedLine);
  });

  it("ends a block that keeps printing past the output limit", async () => {
    const result = await run("for (;;) console.log('x'.repeat(40))", { maxOutputChars: 128 });
    expect(result).toEqual({ kind: "error", text: runTexts.outputLimit });
  });

  it("stops an endless loop at the deadline", async () => {
    expect(await run("while (true) {}", { timeoutMs: 50 })).toEqual({
      kind: "error",
      text: runTexts.timeLimit,
    });
  });

  it("stops endless promise jobs", async () => {
    const result = await run("const loop = () => Promise.resolve().then(loop); loop(); 1");
    expect(result).toEqual({ kind: "error", text: javascriptTexts.executionLimit });
  });

  it.each([
    ["a 50 MiB buffer", "new ArrayBuffer(50 * 1024 * 1024).byteLength"],
    ["a 50 MiB string", "'x'.repeat(50 * 1024 * 1024).length"],
    ["a growing array", "const a = []; for (;;) a.push(new Array(1e5).fill(1));"],
  ])("fails %s cleanly within the memory limit", async (_name, source) => {
    const result = await run(source);
    expect(result.kind).toBe("error");
    expect(textOf(result)).not.toBe(runTexts.timeLimit);
    expect(await run("1 + 1")).toEqual({ kind: "text", text: "2" });
  });

  it("fails deep recursion with the engine's stack error", async () => {
    const result = await run("function f() { return f() + 1; } f()");
    expect(result).toEqual({ kind: "error", text: expect.stringMatching(/stack/i) as string });
  });

  it("cuts long error messages to 2000 characters", async () => {
    const result = await run("throw new Error('e'.repeat(5000))");
    expect(result).toEqual({ kind: "error", text: "e".repeat(2000) });
  });
});
