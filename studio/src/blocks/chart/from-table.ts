// A chart drawn from a table ("Visualization"): the first column holding only numbers is plotted
// against the first other column; a table without such a column is counted by its status,
// category or type column. The result is a complete chart block to insert after the table.

import { newChartBlock } from "./chart-source";
import { chartTexts } from "./messages";
import { maxChartValues } from "./chart-limits";

export interface TableData {
  readonly header: readonly string[];
  readonly rows: readonly (readonly string[])[];
}

export type ChartFromTable = { ok: true; source: string } | { ok: false; message: string };

/** A cell as the reader sees it: trimmed, with escaped pipes shown plainly. */
function cellText(cell: string | undefined): string {
  return (cell ?? "").replace(/\\\|/g, "|").trim();
}

function finiteNumber(text: string): number | null {
  if (text === "") return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

function columnName(table: TableData, column: number): string {
  return cellText(table.header[column]) || `Column ${column + 1}`;
}

function numericColumn(table: TableData, columns: number): number | null {
  for (let column = 0; column < columns; column += 1) {
    if (table.rows.every((row) => finiteNumber(cellText(row[column])) !== null)) return column;
  }
  return null;
}

function countedColumn(table: TableData, columns: number): number {
  for (let column = 0; column < columns; column += 1) {
    if (/status|category|type/i.test(cellText(table.header[column]))) return column;
  }
  return 0;
}

export function chartBlockFromTable(table: TableData): ChartFromTable {
  const columns = Math.max(table.header.length, ...table.rows.map((row) => row.length), 0);
  if (table.rows.length === 0 || columns === 0) {
    return { ok: false, message: chartTexts.tableWithoutRows };
  }
  const numeric = numericColumn(table, columns);
  if (numeric !== null) {
    if (table.rows.length > maxChartValues) return { ok: false, message: chartTexts.tableTooLong };
    const labelColumn = numeric === 0 ? (columns > 1 ? 1 : null) : 0;
    const name = columnName(table, numeric);
    const labels = table.rows.map((row, index) => {
      const label = labelColumn === null ? "" : cellText(row[labelColumn]);
      return label === "" ? chartTexts.rowLabel(index + 1) : label;
    });
    const values = table.rows.map((row) => finiteNumber(cellText(row[numeric])) ?? 0);
    const chart = { type: "bar", subtitle: name, seriesName: name, labels, values };
    return { ok: true, source: newChartBlock(chart) };
  }
  const counted = countedColumn(table, columns);
  const counts = new Map<string, number>();
  for (const row of table.rows) {
    const key = cellText(row[counted]) || chartTexts.emptyCategory;
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  if (counts.size > maxChartValues) return { ok: false, message: chartTexts.tableTooLong };
  const chart = {
    type: "bar",
    subtitle: chartTexts.countBy(columnName(table, counted)),
    seriesName: chartTexts.rowsSeries,
    unit: chartTexts.rowsUnit,
    labels: [...counts.keys()],
    values: [...counts.values()],
  };
  return { ok: true, source: newChartBlock(chart) };
}
