// Turning a run's result into document text: a table result as a Markdown table, and what
// "Copy output" copies for each kind of result.

import type { CellValue, RunResult } from "../../runners/run-result";

/** A cell's value as text: objects as JSON, nothing as empty. */
export function cellText(value: CellValue | undefined): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "object") {
    try {
      return JSON.stringify(value) ?? "";
    } catch {
      return String(value);
    }
  }
  return String(value);
}

/** A cell made safe inside a Markdown table row: no markup, no pipes, one line. */
export function escapeCell(text: string): string {
  return text
    .replaceAll("\\", "\\\\")
    .replaceAll("&", "&amp;")
    .replaceAll("<", "&lt;")
    .replaceAll(">", "&gt;")
    .replace(/[|*_`]/g, (mark) => `\\${mark}`)
    .replace(/\r\n|\r|\n/g, " ");
}

function row(cells: readonly string[]): string {
  return `| ${cells.join(" | ")} |`;
}

export function tableMarkdown(
  columns: readonly string[],
  rows: readonly (readonly CellValue[])[],
): string {
  const width = Math.max(1, columns.length);
  const header = Array.from({ length: width }, (_, index) => escapeCell(columns[index] ?? ""));
  const lines = [row(header), row(header.map(() => "---"))];
  for (const values of rows) {
    lines.push(
      row(Array.from({ length: width }, (_, index) => escapeCell(cellText(values[index])))),
    );
  }
  return lines.join("\n");
}

/** What "Copy output" puts on the clipboard. */
export function outputText(result: RunResult): string {
  switch (result.kind) {
    case "table":
      return tableMarkdown(result.columns, result.rows);
    case "svg":
      return result.svg;
    default:
      return result.text;
  }
}

/**
 * The block's source with a new block (a table or a chart) written after it, separated by a
 * blank line; `following` is the text right after the block, so the new block never runs into
 * the next paragraph.
 */
export function sourceWithBlockAfter(source: string, inserted: string, following: string): string {
  const separator = following === "" || following.startsWith("\n\n") ? "" : "\n";
  return `${source}\n\n${inserted}${separator}`;
}
