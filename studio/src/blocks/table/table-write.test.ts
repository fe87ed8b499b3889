import { describe, expect, it } from "vitest";
import { tableDefinition } from "../definitions/table-definition";
import { parseTable, type ParsedTable } from "./table-parse";
import { cellSource, displayWidth, metadataLine, serialiseTable } from "./table-write";

function table(source: string): ParsedTable {
  const parsed = parseTable(source);
  if (!parsed.ok) throw new Error(parsed.error);
  return parsed.table;
}

describe("the aligned rewrite", () => {
  it.each([
    ["a plain table", "|a|b|\n|-|-|\n|1|22|", "| a   | b   |\n| --- | --- |\n| 1   | 22  |"],
    [
      "every alignment at its minimum width",
      "| n | l | c | r |\n|---|:-|:-:|-:|",
      "| n   | l    |   c   |    r |\n| --- | :--- | :---: | ---: |",
    ],
    [
      "padding by alignment, the centre's extra blank on the right",
      "| L | C | R |\n|:--|:-:|--:|\n| a | bb | c |\n| longer | x | wide one |",
      [
        "| L      |   C   |        R |",
        "| :----- | :---: | -------: |",
        "| a      |  bb   |        c |",
        "| longer |   x   | wide one |",
      ].join("\n"),
    ],
    [
      "escaped pipes kept and counted as written",
      "| a \\| b | c |\n|---|---|\n| x | y \\| z |",
      "| a \\| b | c      |\n| ------ | ------ |\n| x      | y \\| z |",
    ],
    [
      "wide characters as two columns",
      "| 名前 | 数 |\n|---|--:|\n| 東京 | 1 |\n| é | 22 |",
      "| 名前 |   数 |\n| ---- | ---: |\n| 東京 |    1 |\n| é    |   22 |",
    ],
    [
      "short rows padded, the widest row setting the column count",
      "| a |\n|---|\n| 1 | 2 |\n|",
      "| a   |     |\n| --- | --- |\n| 1   | 2   |\n|     |     |",
    ],
    [
      "a delimiter wider than the header",
      "| a | b |\n|---|:-:|---:|",
      "| a   |   b   |      |\n| --- | :---: | ---: |",
    ],
  ])("%s", (_name, source, expected) => {
    expect(serialiseTable(table(source))).toBe(expected);
  });

  it("is stable: an aligned table is written back unchanged", () => {
    const aligned = "| 名前 |   数 |\n| ---- | ---: |\n| 東京 |    1 |";
    expect(serialiseTable(table(aligned))).toBe(aligned);
  });

  it("keeps the metadata line as written until the metadata changes", () => {
    const source = '<!--tavo:table { "title" : "Books" }-->\n| a   |\n| --- |';
    expect(tableDefinition.serialise(table(source))).toBe(source);
    const renamed = { ...table(source), metadata: { title: "<b>" }, metadataSource: null };
    expect(serialiseTable(renamed)).toBe(
      '<!--tavo:table {"title":"\\u003cb\\u003e"}-->\n| a   |\n| --- |',
    );
  });

  it("escapes what could end the comment, and the escaped line reads back the same", () => {
    const metadata = { title: "a --> b <!-- c", presentation: "structured", extra: [1] };
    const line = metadataLine(metadata);
    expect(line).not.toMatch(/-->.*-->/);
    expect(line.includes("<", 1)).toBe(false);
    expect(table(`${line}\n| a |\n|---|`).metadata).toEqual(metadata);
  });
});

describe("a cell as typed", () => {
  it.each([
    ["plain", "plain"],
    ["  trimmed  ", "trimmed"],
    ["a|b", "a\\|b"],
    ["a\\|b", "a\\|b"],
    ["two\nlines\r\nthree", "two lines three"],
  ])("%j is stored as %j", (typed, stored) => {
    expect(cellSource(typed)).toBe(stored);
  });

  it.each([
    ["abc", 3],
    ["名前", 4],
    ["e\u0301", 1],
    ["😀", 2],
  ])("%j is %i columns wide", (text, width) => {
    expect(displayWidth(text)).toBe(width);
  });
});
