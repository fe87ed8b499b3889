// Turning what a block produced (its serialised value, console lines and console.table value)
// into the one result the interface shows: a table when the value has a table's shape, else text.

import { tableMaxColumns, tableMaxRows } from "../limits";
import { javascriptTexts, runTexts } from "../messages";
import type { CellValue, RunResult } from "../run-result";

/** A value as the sandbox's serialiser hands it over: plain JSON data. */
export type Plain = null | boolean | number | string | readonly Plain[] | { [key: string]: Plain };

export interface BlockOutput {
  /** The block's value; undefined when it had none (or none that serialises). */
  readonly value: Plain | undefined;
  /** The last console.table value, if any. */
  readonly tableValue: Plain | undefined;
  readonly lines: readonly string[];
  /** Something was cut or left out on the way. */
  readonly shortened: boolean;
  readonly maxOutputChars: number;
}

interface Table {
  readonly columns: string[];
  readonly rows: CellValue[][];
}

function isPlainObject(value: Plain | undefined): value is { [key: string]: Plain } {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Objects and arrays in cells are shown as their JSON text. */
function cell(value: Plain | undefined): CellValue {
  if (value === undefined) return null;
  return typeof value === "object" && value !== null ? JSON.stringify(value) : value;
}

function objectsTable(items: readonly { [key: string]: Plain }[]): Table {
  const columns: string[] = [];
  const known = new Set<string>();
  for (const item of items) {
    for (const key of Object.keys(item)) {
      if (known.has(key) || columns.length >= tableMaxColumns) continue;
      known.add(key);
      columns.push(key);
    }
  }
  const rows = items.map((item) =>
    columns.map((column) => cell(Object.hasOwn(item, column) ? item[column] : undefined)),
  );
  return { columns, rows };
}

function arraysTable(items: readonly (readonly Plain[])[]): Table {
  const width = Math.min(tableMaxColumns, Math.max(0, ...items.map((item) => item.length)));
  const columns = Array.from({ length: width }, (_, index) => `Column ${index + 1}`);
  const rows = items.map((item) => columns.map((_, index) => cell(item[index])));
  return { columns, rows };
}

/** The table a value stands for, or null when it is not shaped like one. */
export function tableOf(value: Plain | undefined): Table | null {
  if (Array.isArray(value)) {
    const items = (value as readonly Plain[]).slice(0, tableMaxRows);
    if (items.length === 0) return null;
    if (items.every(isPlainObject)) {
      const table = objectsTable(items as { [key: string]: Plain }[]);
      return table.columns.length > 0 ? table : null;
    }
    if (items.every((item) => Array.isArray(item))) {
      const table = arraysTable(items as (readonly Plain[])[]);
      return table.columns.length > 0 ? table : null;
    }
    return { columns: ["Value"], rows: items.map((item) => [cell(item)]) };
  }
  if (isPlainObject(value)) {
    const entries = Object.entries(value).slice(0, tableMaxRows);
    if (entries.length === 0) return null;
    return { columns: ["Key", "Value"], rows: entries.map(([key, item]) => [key, cell(item)]) };
  }
  return null;
}

function tableResult(table: Table, output: BlockOutput): RunResult {
  const notes = [...output.lines];
  if (output.shortened) notes.push(javascriptTexts.shortenedNote);
  const text = notes.join("\n");
  const result: RunResult = {
    kind: "table",
    columns: table.columns,
    rows: table.rows,
    ...(text === "" ? {} : { text }),
  };
  return JSON.stringify(result).length > output.maxOutputChars
    ? { kind: "error", text: runTexts.outputLimit }
    : result;
}

function textResult(output: BlockOutput): RunResult {
  const parts = [...output.lines];
  if (output.value !== undefined) {
    parts.push(typeof output.value === "string" ? output.value : JSON.stringify(output.value));
  }
  let text = parts.join("\n");
  const limit = output.maxOutputChars;
  if (text.length > limit || output.shortened) {
    const marker = `\n${javascriptTexts.shortenedLine}`;
    text = text.slice(0, Math.max(0, limit - marker.length)) + marker;
  }
  return { kind: "text", text: text === "" ? javascriptTexts.noOutput : text };
}

/** The result of a finished block. */
export function shapeResult(output: BlockOutput): RunResult {
  const table = tableOf(output.value) ?? tableOf(output.tableValue);
  return table === null ? textResult(output) : tableResult(table, output);
}
