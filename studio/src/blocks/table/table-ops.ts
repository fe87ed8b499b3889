// The structured edits a table offers. Each takes a parsed table and answers the changed table
// (never touching the text itself): the widget writes the result back in aligned form. Row and
// column numbers are positions in the source, whatever order the view shows.

import { columnCount, type Alignment, type ParsedTable } from "./table-parse";
import { cellSource } from "./table-write";
import { tableTexts } from "./messages";

function padded(cells: readonly string[], columns: number): string[] {
  return Array.from({ length: columns }, (_, i) => cells[i] ?? "");
}

/** The table with every row, the header and the alignments as wide as the table. */
function squared(table: ParsedTable): {
  header: string[];
  alignments: Alignment[];
  rows: string[][];
  columns: number;
} {
  const columns = columnCount(table);
  return {
    header: padded(table.header, columns),
    alignments: Array.from({ length: columns }, (_, i) => table.alignments[i] ?? "none"),
    rows: table.rows.map((row) => padded(row, columns)),
    columns,
  };
}

export function addRow(table: ParsedTable, at = table.rows.length): ParsedTable {
  const { columns } = squared(table);
  const rows = [...table.rows];
  rows.splice(Math.max(0, Math.min(at, rows.length)), 0, padded([], columns));
  return { ...table, rows };
}

/** A new column at `at` (the end by default), headed "Column <n+1>". */
export function insertColumn(table: ParsedTable, at?: number): ParsedTable {
  const { header, alignments, rows, columns } = squared(table);
  const index = Math.max(0, Math.min(at ?? columns, columns));
  header.splice(index, 0, tableTexts.newColumn(columns + 1));
  alignments.splice(index, 0, "none");
  for (const row of rows) row.splice(index, 0, "");
  return { ...table, header, alignments, rows };
}

export function addColumn(table: ParsedTable): ParsedTable {
  return insertColumn(table);
}

/** Deletes a column; the last remaining column is never deleted. */
export function deleteColumn(table: ParsedTable, column: number): ParsedTable | null {
  const { header, alignments, rows, columns } = squared(table);
  if (columns <= 1 || column < 0 || column >= columns) return null;
  header.splice(column, 1);
  alignments.splice(column, 1);
  for (const row of rows) row.splice(column, 1);
  return { ...table, header, alignments, rows };
}

export function setAlignment(
  table: ParsedTable,
  column: number,
  alignment: Alignment,
): ParsedTable {
  const squaredTable = squared(table);
  if (column < 0 || column >= squaredTable.columns) return table;
  squaredTable.alignments[column] = alignment;
  return { ...table, alignments: squaredTable.alignments };
}

export function moveRow(table: ParsedTable, from: number, to: number): ParsedTable {
  const count = table.rows.length;
  if (from < 0 || from >= count || to < 0 || to >= count || from === to) return table;
  const rows = [...table.rows];
  const [moved] = rows.splice(from, 1);
  rows.splice(to, 0, moved!);
  return { ...table, rows };
}

export function deleteRow(table: ParsedTable, row: number): ParsedTable {
  if (row < 0 || row >= table.rows.length) return table;
  return { ...table, rows: table.rows.filter((_, i) => i !== row) };
}

export function renameHeader(table: ParsedTable, column: number, text: string): ParsedTable {
  const { header, columns } = squared(table);
  if (column < 0 || column >= columns) return table;
  header[column] = cellSource(text);
  return { ...table, header };
}

/** Sets one body cell to what the writer typed, made safe to store. */
export function setCell(
  table: ParsedTable,
  row: number,
  column: number,
  text: string,
): ParsedTable {
  const { rows, columns } = squared(table);
  if (row < 0 || row >= rows.length || column < 0 || column >= columns) return table;
  rows[row]![column] = cellSource(text);
  return { ...table, rows };
}

function withMetadata(table: ParsedTable, field: string, value: unknown): ParsedTable {
  return {
    ...table,
    metadata: { ...(table.metadata ?? {}), [field]: value },
    metadataSource: null,
  };
}

export function setTitle(table: ParsedTable, title: string): ParsedTable {
  return withMetadata(table, "title", title.replace(/\s+/g, " ").trim());
}

export function setPresentation(table: ParsedTable, presentation: "simple" | "structured") {
  return withMetadata(table, "presentation", presentation);
}

export function setRowSelection(table: ParsedTable, rowSelection: boolean): ParsedTable {
  return withMetadata(table, "rowSelection", rowSelection);
}
