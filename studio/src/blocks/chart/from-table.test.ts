import { describe, expect, it } from "vitest";
import { checkChartBody } from "./chart-model";
import { splitChartFence } from "./chart-source";
import { chartBlockFromTable } from "./from-table";
import { chartTexts } from "./messages";

function chartOf(table: Parameters<typeof chartBlockFromTable>[0]): Record<string, unknown> {
  const result = chartBlockFromTable(table);
  if (!result.ok) throw new Error(result.message);
  const fence = splitChartFence(result.source);
  if (fence === null) throw new Error("not a fence");
  expect(fence.opening).toBe("```tavo-chart");
  expect(fence.closing).toBe("```");
  expect(checkChartBody(fence.body).ok).toBe(true);
  return JSON.parse(fence.body) as Record<string, unknown>;
}

describe("charts drawn from tables", () => {
  it("plots the first numeric column against the first other column", () => {
    const chart = chartOf({
      header: ["Book", "Status", "Pages", "Year"],
      rows: [
        ["Dune", "read", "412", "1965"],
        ["Emma", "to read", " 1e3 ", "1815"],
      ],
    });
    expect(chart).toMatchObject({
      subtitle: "Pages",
      seriesName: "Pages",
      labels: ["Dune", "Emma"],
      values: [412, 1000],
    });
  });

  it("plots a first numeric column against the second, or row numbers where none is", () => {
    expect(
      chartOf({
        header: ["Score", "Name"],
        rows: [
          ["3", "a"],
          ["4", ""],
        ],
      }),
    ).toMatchObject({ labels: ["a", "Row 2"], values: [3, 4] });
    expect(chartOf({ header: ["Score"], rows: [["3"], ["-4.5"]] })).toMatchObject({
      labels: ["Row 1", "Row 2"],
      values: [3, -4.5],
    });
  });

  it("counts rows by the status, category or type column when no column is numeric", () => {
    const chart = chartOf({
      header: ["Book", "Reading status"],
      rows: [
        ["Dune", "read"],
        ["Emma", ""],
        ["Ulysses", "read"],
        ["Kim", "n/a 1"],
      ],
    });
    expect(chart).toEqual({
      type: "bar",
      subtitle: "Count by Reading status",
      seriesName: "Rows",
      unit: "rows",
      labels: ["read", "Empty", "n/a 1"],
      values: [2, 1, 1],
    });
  });

  it("counts by the first column when no column names a status, category or type", () => {
    const chart = chartOf({
      header: ["Name", "Note"],
      rows: [
        ["a", "x"],
        ["a", "5 pages"],
      ],
    });
    expect(chart).toMatchObject({ subtitle: "Count by Name", labels: ["a"], values: [2] });
  });

  it("does not take a column with an empty or non-finite cell as numeric", () => {
    const chart = chartOf({
      header: ["Type", "N", "M"],
      rows: [
        ["a", "1", "Infinity"],
        ["b", "", "2"],
      ],
    });
    expect(chart).toMatchObject({ subtitle: "Count by Type", values: [1, 1] });
  });

  it("keeps escaped pipes readable", () => {
    const chart = chartOf({ header: ["Category"], rows: [["a \\| b"]] });
    expect(chart["labels"]).toEqual(["a | b"]);
  });

  it.each([
    ["no rows", { header: ["A"], rows: [] }, chartTexts.tableWithoutRows],
    [
      "more rows than a chart draws",
      { header: ["N"], rows: Array.from({ length: 4001 }, (_, i) => [String(i)]) },
      chartTexts.tableTooLong,
    ],
  ])("refuses a table with %s", (_name, table, message) => {
    expect(chartBlockFromTable(table)).toEqual({ ok: false, message });
  });
});
