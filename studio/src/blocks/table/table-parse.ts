// The table's stored form: an optional metadata line "<!--tavo:table {json}-->", then a GFM table
// whose first two lines are the header and the delimiter row. Parsing only reads.

import { tableTexts } from "./messages";

export type Alignment = "left" | "right" | "center" | "none";

export interface ParsedTable {
  /** The metadata object, every field kept, or null without a metadata line. */
  readonly metadata: Readonly<Record<string, unknown>> | null;
  /**
   * The metadata line exactly as written, while the metadata is unchanged; null once an edit
   * changed it (the line is then written anew) or without a metadata line.
   */
  readonly metadataSource: string | null;
  readonly header: readonly string[];
  readonly alignments: readonly Alignment[];
  readonly rows: readonly (readonly string[])[];
}

export type TableParse =
  | { readonly ok: true; readonly table: ParsedTable }
  | { readonly ok: false; readonly error: string };

export { tableTexts };

const metadataPattern = /^\s*<!--tavo:table (.*)-->\s*$/;
const delimiterCell = /^:?-+:?$/;

/** Cells split at unescaped "|": outer pipes removed, cells trimmed, "\|" kept as written. */
export function splitCells(line: string): string[] {
  let text = line.trim();
  if (text.startsWith("|")) text = text.slice(1);
  if (text.endsWith("|") && !text.endsWith("\\|")) text = text.slice(0, -1);
  const cells: string[] = [];
  let current = "";
  for (let i = 0; i < text.length; i += 1) {
    const char = text[i]!;
    if (char === "\\" && text[i + 1] === "|") {
      current += "\\|";
      i += 1;
    } else if (char === "|") {
      cells.push(current.trim());
      current = "";
    } else {
      current += char;
    }
  }
  cells.push(current.trim());
  return cells;
}

function alignmentOf(cell: string): Alignment {
  const left = cell.startsWith(":");
  const right = cell.endsWith(":");
  if (left && right) return "center";
  if (left) return "left";
  if (right) return "right";
  return "none";
}

function readMetadata(line: string): Record<string, unknown> | null {
  const match = metadataPattern.exec(line);
  if (match === null) return null;
  try {
    const value: unknown = JSON.parse(match[1]!);
    return typeof value === "object" && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : null;
  } catch {
    return null;
  }
}

export function parseTable(source: string): TableParse {
  const lines = source
    .replace(/\r\n?/g, "\n")
    .split("\n")
    .filter((line) => line.trim() !== "");
  const metadata = lines.length > 0 ? readMetadata(lines[0]!) : null;
  const tableLines = metadata === null ? lines : lines.slice(1);
  const [headerLine, delimiterLine, ...rowLines] = tableLines;
  if (headerLine === undefined || delimiterLine === undefined)
    return { ok: false, error: tableTexts.notATable };
  const delimiter = splitCells(delimiterLine);
  if (!delimiter.every((cell) => delimiterCell.test(cell)))
    return { ok: false, error: tableTexts.notATable };
  return {
    ok: true,
    table: {
      metadata,
      metadataSource: metadata === null ? null : lines[0]!.trim(),
      header: splitCells(headerLine),
      alignments: delimiter.map(alignmentOf),
      rows: rowLines.map(splitCells),
    },
  };
}

/** The table's name: its metadata title, or "Table". */
export function tableName(table: ParsedTable): string {
  const title = table.metadata?.["title"];
  return typeof title === "string" && title.trim() !== "" ? title : tableTexts.defaultName;
}

/** How many columns the table shows: the widest of header, delimiter and rows, at least one. */
export function columnCount(table: ParsedTable): number {
  return Math.max(
    1,
    table.header.length,
    table.alignments.length,
    ...table.rows.map((row) => row.length),
  );
}
