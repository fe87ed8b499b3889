// A chart block from a table result: the first column holding only finite numbers is the
// series, labelled by the first other column (or by row numbers).

import { newChartBlock } from "../chart/chart-source";
import type { CellValue } from "../../runners/run-result";
import { cellText } from "./result-markdown";

export const resultChartTitle = "Code result";

function isFiniteNumber(value: CellValue | undefined): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

/** The chart block's source, or null when no column holds only finite numbers. */
export function chartFromResult(
  columns: readonly string[],
  rows: readonly (readonly CellValue[])[],
): string | null {
  if (rows.length === 0) return null;
  const series = columns.findIndex((_, column) => rows.every((row) => isFiniteNumber(row[column])));
  if (series < 0) return null;
  const labelColumn = columns.findIndex((_, column) => column !== series);
  const labels = rows.map((row, index) =>
    labelColumn < 0 ? String(index + 1) : cellText(row[labelColumn]),
  );
  return newChartBlock({
    type: "bar",
    title: resultChartTitle,
    seriesName: columns[series],
    labels,
    values: rows.map((row) => row[series] as number),
  });
}
