import { describe, expect, it } from "vitest";
import { javascriptTexts, runTexts } from "../messages";
import { shapeResult, tableOf, type BlockOutput, type Plain } from "./shape-result";

function output(fields: Partial<BlockOutput>): BlockOutput {
  return {
    value: undefined,
    tableValue: undefined,
    lines: [],
    shortened: false,
    maxOutputChars: 32768,
    ...fields,
  };
}

describe("tableOf", () => {
  it.each<[string, Plain, ReturnType<typeof tableOf>]>([
    [
      "objects: columns are the union of keys in order of appearance",
      [{ a: 1 }, { b: "x", a: 2 }],
      {
        columns: ["a", "b"],
        rows: [
          [1, null],
          [2, "x"],
        ],
      },
    ],
    [
      "arrays: columns up to the longest row, short rows padded",
      [[1], [2, 3, 4]],
      {
        columns: ["Column 1", "Column 2", "Column 3"],
        rows: [
          [1, null, null],
          [2, 3, 4],
        ],
      },
    ],
    [
      "mixed items: one Value column, nested values as JSON text",
      [1, "two", { three: 3 }],
      { columns: ["Value"], rows: [[1], ["two"], ['{"three":3}']] },
    ],
    [
      "plain object: Key and Value",
      { name: "Ada", tags: ["x", "y"] },
      {
        columns: ["Key", "Value"],
        rows: [
          ["name", "Ada"],
          ["tags", '["x","y"]'],
        ],
      },
    ],
    ["empty array", [], null],
    ["empty object", {}, null],
    ["objects without keys", [{}, {}], null],
    ["string", "text", null],
    ["number", 4, null],
    ["null", null, null],
  ])("%s", (_name, value, expected) => {
    expect(tableOf(value)).toEqual(expected);
  });

  it("keeps at most 200 rows and 24 columns", () => {
    const wide = Object.fromEntries(Array.from({ length: 30 }, (_, i) => [`k${i}`, i]));
    const table = tableOf(Array.from({ length: 300 }, () => wide));
    expect(table?.rows).toHaveLength(200);
    expect(table?.columns).toHaveLength(24);
    expect(table?.rows[0]).toHaveLength(24);
    const rows = tableOf(Array.from({ length: 3 }, () => Array.from({ length: 40 }, (_, i) => i)));
    expect(rows?.columns.at(-1)).toBe("Column 24");
    expect(rows?.rows[0]).toHaveLength(24);
  });
});

describe("shapeResult", () => {
  it.each<[string, Partial<BlockOutput>, ReturnType<typeof shapeResult>]>([
    ["no output at all", {}, { kind: "text", text: javascriptTexts.noOutput }],
    ["a string value as it is", { value: "a\nb" }, { kind: "text", text: "a\nb" }],
    [
      "other values as JSON",
      { value: { n: [1, 2] }, lines: ["x"] },
      {
        kind: "table",
        columns: ["Key", "Value"],
        rows: [["n", "[1,2]"]],
        text: "x",
      },
    ],
    [
      "console lines before the value",
      { value: 42, lines: ["one", "two"] },
      {
        kind: "text",
        text: "one\ntwo\n42",
      },
    ],
    ["null is a value", { value: null }, { kind: "text", text: "null" }],
    ["console lines without a value", { lines: ["only"] }, { kind: "text", text: "only" }],
    [
      "the value wins over console.table",
      { value: [{ a: 1 }], tableValue: [{ b: 2 }] },
      { kind: "table", columns: ["a"], rows: [[1]] },
    ],
    [
      "console.table when the value is no table",
      { value: "done", tableValue: [{ b: 2 }], lines: ["log"] },
      { kind: "table", columns: ["b"], rows: [[2]], text: "log" },
    ],
    [
      "a shortened table says so in its text",
      { value: [1, 2], shortened: true },
      { kind: "table", columns: ["Value"], rows: [[1], [2]], text: javascriptTexts.shortenedNote },
    ],
    [
      "a shortened text ends with the marker line",
      { value: "abc", shortened: true },
      { kind: "text", text: `abc\n${javascriptTexts.shortenedLine}` },
    ],
  ])("%s", (_name, fields, expected) => {
    expect(shapeResult(output(fields))).toEqual(expected);
  });

  it("cuts long text to the limit and marks it", () => {
    const result = shapeResult(output({ value: "x".repeat(500), maxOutputChars: 200 }));
    expect(result.kind).toBe("text");
    const text = result.kind === "text" ? result.text : "";
    expect(text).toHaveLength(200);
    expect(text.endsWith(`\n${javascriptTexts.shortenedLine}`)).toBe(true);
    expect(text.startsWith("xxx")).toBe(true);
  });

  it("refuses a table whose JSON exceeds the limit", () => {
    const rows = Array.from({ length: 50 }, (_, i) => ({ id: i, label: "label ".repeat(5) }));
    expect(shapeResult(output({ value: rows, maxOutputChars: 1000 }))).toEqual({
      kind: "error",
      text: runTexts.outputLimit,
    });
  });
});
