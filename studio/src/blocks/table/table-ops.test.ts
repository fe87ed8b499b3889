import { describe, expect, it } from "vitest";
import { tableTexts } from "./messages";
import { badgeColumn, badgeTone } from "./table-badges";
import { tableDiagnostics, tablePresentation } from "./table-checks";
import * as ops from "./table-ops";
import { parseTable, type ParsedTable } from "./table-parse";
import { naturalCompare, visibleRows, sourceOrder, clampWidth } from "./table-view";
import { serialiseTable } from "./table-write";

function table(source: string): ParsedTable {
  const parsed = parseTable(source);
  if (!parsed.ok) throw new Error(parsed.error);
  return parsed.table;
}

const base = table("| Name | Count |\n|:--|--:|\n| a | 1 |\n| b | 2 |");
const written = (t: ParsedTable | null) => (t === null ? null : serialiseTable(t).split("\n"));

describe("table operations", () => {
  it.each([
    [
      "add row",
      ops.addRow(base),
      [
        "| Name | Count |",
        "| :--- | ----: |",
        "| a    |     1 |",
        "| b    |     2 |",
        "|      |       |",
      ],
    ],
    [
      "add column",
      ops.addColumn(base),
      [
        "| Name | Count | Column 3 |",
        "| :--- | ----: | -------- |",
        "| a    |     1 |          |",
        "| b    |     2 |          |",
      ],
    ],
    [
      "insert column left",
      ops.insertColumn(base, 0),
      [
        "| Column 3 | Name | Count |",
        "| -------- | :--- | ----: |",
        "|          | a    |     1 |",
        "|          | b    |     2 |",
      ],
    ],
    [
      "delete column",
      ops.deleteColumn(base, 0),
      ["| Count |", "| ----: |", "|     1 |", "|     2 |"],
    ],
    [
      "set alignment",
      ops.setAlignment(base, 0, "center"),
      ["| Name  | Count |", "| :---: | ----: |", "|   a   |     1 |", "|   b   |     2 |"],
    ],
    [
      "move row down",
      ops.moveRow(base, 0, 1),
      ["| Name | Count |", "| :--- | ----: |", "| b    |     2 |", "| a    |     1 |"],
    ],
    [
      "delete row",
      ops.deleteRow(base, 1),
      ["| Name | Count |", "| :--- | ----: |", "| a    |     1 |"],
    ],
    [
      "rename header",
      ops.renameHeader(base, 1, "How | many\nreally"),
      [
        "| Name | How \\| many really |",
        "| :--- | -----------------: |",
        "| a    |                  1 |",
        "| b    |                  2 |",
      ],
    ],
    [
      "set cell",
      ops.setCell(base, 1, 0, "x|y"),
      ["| Name | Count |", "| :--- | ----: |", "| a    |     1 |", "| x\\|y |     2 |"],
    ],
  ])("%s", (_name, result, lines) => {
    expect(written(result)).toEqual(lines);
  });

  it("never deletes the last column, and ignores moves outside the table", () => {
    expect(ops.deleteColumn(table("| only |\n|---|"), 0)).toBeNull();
    expect(ops.moveRow(base, 0, -1)).toBe(base);
    expect(ops.moveRow(base, 1, 2)).toBe(base);
  });

  it("sets title, presentation and row selection in the metadata, keeping other fields", () => {
    const titled = table('<!--tavo:table {"extra":{"x":1}}-->\n| a |\n|---|');
    const next = ops.setRowSelection(
      ops.setPresentation(ops.setTitle(titled, "<Books>"), "structured"),
      true,
    );
    expect(next.metadata).toEqual({
      extra: { x: 1 },
      title: "<Books>",
      presentation: "structured",
      rowSelection: true,
    });
    expect(serialiseTable(next).split("\n")[0]).toBe(
      '<!--tavo:table {"extra":{"x":1},"title":"\\u003cBooks\\u003e","presentation":"structured","rowSelection":true}-->',
    );
    expect(ops.setTitle(base, "New").metadata).toEqual({ title: "New" });
  });
});

describe("validation", () => {
  it("flags a delimiter that does not match the header as an error", () => {
    expect(tableDiagnostics(table("| a | b |\n|---|---|---|"))).toEqual([
      { severity: "error", message: "The delimiter row has 3 columns and the header has 2." },
    ]);
  });

  it.each([
    ["| a | b |\n|---|---|\n| 1 |", "1 row do not have 2 cells. Readers will see empty cells."],
    [
      "| a | b |\n|---|---|\n| 1 |\n|\n| 1 | 2 |",
      "2 rows do not have 2 cells. Readers will see empty cells.",
    ],
  ])("warns about short rows in %j", (source, message) => {
    expect(tableDiagnostics(table(source))).toEqual([{ severity: "warning", message }]);
    expect(message).toBe(tableTexts.shortRows(Number(message[0]), 2));
  });

  it("finds nothing wrong with an even table, and nothing after a rewrite", () => {
    expect(tableDiagnostics(base)).toEqual([]);
    expect(tableDiagnostics(table(serialiseTable(table("| a | b |\n|---|---|\n| 1 |"))))).toEqual(
      [],
    );
  });

  it.each([
    ["| a |\n|---|", "simple"],
    ['<!--tavo:table {"title":"Books"}-->\n| a |\n|---|', "structured"],
    ['<!--tavo:table {"title":"Books","presentation":"simple"}-->\n| a |\n|---|', "simple"],
    ['<!--tavo:table {"presentation":"structured"}-->\n| a |\n|---|', "structured"],
    ['<!--tavo:table {"rowSelection":true}-->\n| a |\n|---|', "simple"],
  ])("presents %j as %s", (source, presentation) => {
    expect(tablePresentation(table(source))).toBe(presentation);
  });
});

describe("the view", () => {
  const items = table(
    "| Item | Note |\n|---|---|\n| item 10 | b |\n| Item 2 | a |\n| item 1 | B |\n| item 2 | c |",
  );

  it("sorts in natural order, equal keys in source order", () => {
    expect(
      visibleRows(items, { ...sourceOrder, sort: { column: 0, direction: "ascending" } }),
    ).toEqual([2, 1, 3, 0]);
    expect(
      visibleRows(items, { ...sourceOrder, sort: { column: 0, direction: "descending" } }),
    ).toEqual([0, 1, 3, 2]);
    expect(naturalCompare("a9", "a10")).toBeLessThan(0);
  });

  it("filters rows holding the text in any cell, ignoring case", () => {
    expect(visibleRows(items, { ...sourceOrder, filter: "b" })).toEqual([0, 2]);
    expect(visibleRows(items, { ...sourceOrder, filter: "ITEM 2" })).toEqual([1, 3]);
    expect(visibleRows(items, sourceOrder)).toEqual([0, 1, 2, 3]);
  });

  it.each([
    [10, 90],
    [90, 90],
    [250.4, 250],
    [900, 600],
  ])("keeps a width of %d within bounds: %d", (width, kept) => {
    expect(clampWidth(width)).toBe(kept);
  });
});

describe("badges", () => {
  it.each([
    ["Status", "Done", "green"],
    ["Reading status", "to read", "blue"],
    ["status", "In Review", "yellow"],
    ["Status", "Someday", "grey"],
    ["Type", "Essays", "purple"],
    ["Category", "research", "teal"],
    ["Tags", "magazine", "red"],
    ["Name", "Done", null],
    ["Status", "", null],
  ])("%s %j is %s", (column, value, tone) => {
    expect(badgeTone(badgeColumn(column), value)).toBe(tone);
  });

  it("gives other type values one of six colours by their characters", () => {
    const tone = badgeTone("type", "zine");
    expect(["blue", "green", "purple", "orange", "pink", "teal"]).toContain(tone);
    expect(badgeTone("type", "ZINE")).toBe(tone);
    // "ab" and "ba" have the same character sum.
    expect(badgeTone("type", "ab")).toBe(badgeTone("type", "ba"));
  });
});
