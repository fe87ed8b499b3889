// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { renderTable } from "./table-block";
import { parseTable, splitCells, tableName, tableTexts } from "./table-parse";

describe("reading a table", () => {
  it.each([
    ["| a | b |", ["a", "b"]],
    ["a | b", ["a", "b"]],
    ["| a \\| b | c |", ["a \\| b", "c"]],
    ["|  |x|", ["", "x"]],
    ["| ends with escape \\|", ["ends with escape \\|"]],
  ])("splits %j", (line, cells) => {
    expect(splitCells(line)).toEqual(cells);
  });

  it("reads header, alignments, rows and every metadata field", () => {
    const parsed = parseTable(
      '<!--tavo:table {"title":"Books","rowSelection":true,"extra":1}-->\n| T | L | C | R |\n|---|:--|:-:|--:|\n| 1 | 2 | 3 | 4 |',
    );
    if (!parsed.ok) throw new Error(parsed.error);
    expect(parsed.table.alignments).toEqual(["none", "left", "center", "right"]);
    expect(parsed.table.header).toEqual(["T", "L", "C", "R"]);
    expect(parsed.table.rows).toEqual([["1", "2", "3", "4"]]);
    expect(parsed.table.metadata).toEqual({ title: "Books", rowSelection: true, extra: 1 });
    expect(tableName(parsed.table)).toBe("Books");
  });

  it.each([["| a |"], ["| a |\n| b |"], [""]])("refuses %j", (source) => {
    expect(parseTable(source)).toEqual({ ok: false, error: tableTexts.notATable });
  });

  it("is named Table without a title", () => {
    const parsed = parseTable("| a |\n|---|");
    expect(parsed.ok && tableName(parsed.table)).toBe("Table");
  });
});

describe("the table's reading form", () => {
  it("draws header and cells with their alignment, padding short rows", () => {
    const { dom } = renderTable("| Name | Count |\n|---|--:|\n| a \\| b | 3 |\n| c |");
    const header = [...dom.querySelectorAll("th")].map((th) => th.textContent);
    expect(header).toEqual(["Name", "Count"]);
    const rows = [...dom.querySelectorAll("tbody tr")].map((tr) =>
      [...tr.querySelectorAll("td")].map((td) => td.textContent),
    );
    expect(rows).toEqual([
      ["a | b", "3"],
      ["c", ""],
    ]);
    expect(dom.querySelectorAll("td")[1]!.style.textAlign).toBe("right");
  });

  it("still draws a table whose delimiter row is wider than its header", () => {
    const { dom } = renderTable("| a | b |\n|---|---|---|\n| 1 | 2 | 3 |");
    expect(dom.querySelectorAll("th")).toHaveLength(3);
  });
});
