// The one message a runtime answers with, and how the interface reads it: everything that comes
// back from a sandbox is checked field by field before it is shown.

import { maxSvgChars, tableMaxColumns, tableMaxRows } from "./limits";
import { runTexts } from "./messages";

export type CellValue = string | number | boolean | null | object;

export type RunResult =
  | { readonly kind: "text"; readonly text: string }
  | { readonly kind: "error"; readonly text: string }
  | {
      readonly kind: "table";
      readonly columns: readonly string[];
      readonly rows: readonly (readonly CellValue[])[];
      readonly text?: string;
    }
  | { readonly kind: "svg"; readonly svg: string };

export function errorResult(text: string): RunResult {
  return { kind: "error", text };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function readTable(raw: Record<string, unknown>, maxOutputChars: number): RunResult {
  const { columns, rows, text } = raw;
  const unreadable = errorResult(runTexts.unreadable);
  if (!Array.isArray(columns) || columns.length > tableMaxColumns) return unreadable;
  if (!columns.every((column) => typeof column === "string")) return unreadable;
  if (!Array.isArray(rows) || rows.length > tableMaxRows) return unreadable;
  if (!rows.every((row) => Array.isArray(row) && row.length <= tableMaxColumns)) return unreadable;
  if (text !== undefined && typeof text !== "string") return unreadable;
  const table: RunResult = {
    kind: "table",
    columns: columns as string[],
    rows: rows as CellValue[][],
    ...(text === undefined ? {} : { text }),
  };
  let json: string | undefined;
  try {
    json = JSON.stringify(table);
  } catch {
    return unreadable;
  }
  return json.length > maxOutputChars ? errorResult(runTexts.outputLimit) : table;
}

/** Reads what a sandbox sent; anything that is not one of the four shapes is unreadable. */
export function readRunResult(raw: unknown, maxOutputChars: number): RunResult {
  if (!isRecord(raw)) return errorResult(runTexts.unreadable);
  switch (raw.kind) {
    case "text":
    case "error":
      return typeof raw.text === "string"
        ? { kind: raw.kind, text: raw.text.slice(0, maxOutputChars) }
        : errorResult(runTexts.unreadable);
    case "svg":
      if (typeof raw.svg !== "string") return errorResult(runTexts.unreadable);
      return raw.svg.length > maxSvgChars
        ? errorResult(runTexts.outputLimit)
        : { kind: "svg", svg: raw.svg };
    case "table":
      return readTable(raw, maxOutputChars);
    default:
      return errorResult(runTexts.unreadable);
  }
}
