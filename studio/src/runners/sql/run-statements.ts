// Runs a block of SQL in a fresh in-memory database and shapes what it returned into one result:
// every statement in order, the table of the last one that has result columns, and the limits
// on columns, rows and output that keep the answer small enough to show under the block.
// The engine is handed in, so the same code runs in the sandbox worker and under test.

import { maxSourceChars, tableMaxColumns, tableMaxRows } from "../limits";
import { runTexts, sqlTexts } from "../messages";
import { errorResult, type RunResult } from "../run-result";

/** The slice of SQLite compiled to WebAssembly (sql.js) a run uses. */
export interface SqlStatement {
  getColumnNames(): string[];
  step(): boolean;
  get(): unknown[];
}

export interface SqlDatabase {
  run(sql: string): unknown;
  iterateStatements(sql: string): Iterable<SqlStatement>;
  close(): void;
}

export interface SqlEngine {
  readonly Database: new () => SqlDatabase;
}

/**
 * Bounds the engine's own heap, keeps temporary tables off any file and refuses schema-defined
 * functions and views that could run with more trust than the statement that named them.
 */
export const openingPragmas =
  "PRAGMA hard_heap_limit=33554432; PRAGMA temp_store=MEMORY; PRAGMA trusted_schema=OFF;";

export type SqlCell = string | number | null;

/** A cell as the interface shows it: blobs by their size, everything else as SQLite gave it. */
export function cellOf(value: unknown): SqlCell {
  if (value === null || typeof value === "string" || typeof value === "number") return value;
  if (ArrayBuffer.isView(value)) return `[${value.byteLength} bytes]`;
  return String(value);
}

function textOfError(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error ?? "");
  return text !== "" ? text : runTexts.couldNotRun;
}

function sumOfLengths(texts: readonly string[]): number {
  return texts.reduce((sum, text) => sum + text.length, 0);
}

/** Steps every statement; stops at the first limit crossed. */
function collect(statements: Iterable<SqlStatement>, maxOutputChars: number): RunResult {
  let last: { columns: string[]; rows: SqlCell[][] } | null = null;
  let rowsSeen = 0;
  let spent = 0;
  for (const statement of statements) {
    const columns = statement.getColumnNames();
    if (columns.length > tableMaxColumns) return errorResult(sqlTexts.tooManyColumns);
    spent += sumOfLengths(columns);
    if (spent > maxOutputChars) return errorResult(sqlTexts.outputLimit);
    const rows: SqlCell[][] = [];
    while (statement.step()) {
      rowsSeen += 1;
      if (rowsSeen > tableMaxRows) return errorResult(sqlTexts.tooManyRows);
      const row = statement.get().map(cellOf);
      spent += JSON.stringify(row).length;
      if (spent > maxOutputChars) return errorResult(sqlTexts.outputLimit);
      rows.push(row);
    }
    if (columns.length > 0) last = { columns, rows };
  }
  return last === null
    ? { kind: "text", text: sqlTexts.noRows }
    : { kind: "table", columns: last.columns, rows: last.rows };
}

/**
 * Opens a fresh database, runs `source` in it and closes it again, whatever happened. Never
 * throws: a failure comes back as an error result with SQLite's message cut to the limit.
 */
export function runStatements(
  engine: SqlEngine,
  source: unknown,
  maxOutputChars: number,
): RunResult {
  if (typeof source !== "string" || source.length > maxSourceChars) {
    return errorResult(sqlTexts.tooLarge);
  }
  let database: SqlDatabase | null = null;
  try {
    database = new engine.Database();
    database.run(openingPragmas);
    return collect(database.iterateStatements(source), maxOutputChars);
  } catch (error) {
    return errorResult(textOfError(error).slice(0, maxOutputChars));
  } finally {
    try {
      database?.close();
    } catch {
      // A database that cannot close is dropped with its worker right after the answer.
    }
  }
}
