// Writing a table back, always in aligned form: every row has as many cells as the widest of
// header, delimiter and rows; each column is as wide as its widest cell (and at least what its
// delimiter needs); cells are padded as the column is aligned. Widths are measured as a
// monospaced editor shows them, so wide characters take two columns and combining marks none.

import type { Alignment, ParsedTable } from "./table-parse";
import { columnCount } from "./table-parse";

export const metadataPrefix = "<!--tavo:table ";
export const metadataSuffix = "-->";

/** How many columns `char` takes in a monospaced font. */
function charWidth(code: number): number {
  if (code === 0x200b || code === 0x200d || code === 0xfe0f) return 0;
  if (
    (code >= 0x0300 && code <= 0x036f) ||
    (code >= 0x1ab0 && code <= 0x1aff) ||
    (code >= 0x1dc0 && code <= 0x1dff) ||
    (code >= 0x20d0 && code <= 0x20ff) ||
    (code >= 0xfe20 && code <= 0xfe2f)
  )
    return 0;
  if (
    (code >= 0x1100 && code <= 0x115f) ||
    (code >= 0x2e80 && code <= 0x303e) ||
    (code >= 0x3041 && code <= 0x33ff) ||
    (code >= 0x3400 && code <= 0x4dbf) ||
    (code >= 0x4e00 && code <= 0x9fff) ||
    (code >= 0xa000 && code <= 0xa4cf) ||
    (code >= 0xac00 && code <= 0xd7a3) ||
    (code >= 0xf900 && code <= 0xfaff) ||
    (code >= 0xfe30 && code <= 0xfe4f) ||
    (code >= 0xff00 && code <= 0xff60) ||
    (code >= 0xffe0 && code <= 0xffe6) ||
    (code >= 0x1f300 && code <= 0x1f64f) ||
    (code >= 0x1f900 && code <= 0x1f9ff) ||
    (code >= 0x20000 && code <= 0x3fffd)
  )
    return 2;
  return 1;
}

/** The width of `text` in a monospaced font. */
export function displayWidth(text: string): number {
  let width = 0;
  for (const char of text) width += charWidth(char.codePointAt(0)!);
  return width;
}

/** The narrowest delimiter cell for each alignment: "---", ":---", "---:", ":---:". */
const delimiterMinimum: Record<Alignment, number> = { none: 3, left: 4, right: 4, center: 5 };

function delimiterCell(alignment: Alignment, width: number): string {
  switch (alignment) {
    case "left":
      return `:${"-".repeat(width - 1)}`;
    case "right":
      return `${"-".repeat(width - 1)}:`;
    case "center":
      return `:${"-".repeat(width - 2)}:`;
    default:
      return "-".repeat(width);
  }
}

function pad(cell: string, width: number, alignment: Alignment): string {
  const room = width - displayWidth(cell);
  if (room <= 0) return cell;
  if (alignment === "right") return " ".repeat(room) + cell;
  if (alignment === "center") {
    const left = Math.floor(room / 2);
    return " ".repeat(left) + cell + " ".repeat(room - left);
  }
  return cell + " ".repeat(room);
}

function line(cells: readonly string[]): string {
  return `| ${cells.join(" | ")} |`;
}

/** The metadata line, with "<" and ">" escaped so the JSON can never end the comment. */
export function metadataLine(metadata: Readonly<Record<string, unknown>>): string {
  const json = JSON.stringify(metadata).replace(/</g, "\\u003c").replace(/>/g, "\\u003e");
  return `${metadataPrefix}${json}${metadataSuffix}`;
}

/** The table in aligned form, with its metadata line first when it has one. */
export function serialiseTable(table: ParsedTable): string {
  const columns = columnCount(table);
  const full = (cells: readonly string[]) =>
    Array.from({ length: columns }, (_, i) => cells[i] ?? "");
  const alignments = Array.from(
    { length: columns },
    (_, i): Alignment => table.alignments[i] ?? "none",
  );
  const header = full(table.header);
  const rows = table.rows.map(full);
  const widths = alignments.map((alignment, i) =>
    Math.max(
      delimiterMinimum[alignment],
      displayWidth(header[i]!),
      ...rows.map((row) => displayWidth(row[i]!)),
    ),
  );
  const written = [
    line(header.map((cell, i) => pad(cell, widths[i]!, alignments[i]!))),
    line(alignments.map((alignment, i) => delimiterCell(alignment, widths[i]!))),
    ...rows.map((row) => line(row.map((cell, i) => pad(cell, widths[i]!, alignments[i]!)))),
  ];
  if (table.metadata !== null) {
    written.unshift(table.metadataSource ?? metadataLine(table.metadata));
  }
  return written.join("\n");
}

/**
 * A cell as the writer typed it, made safe to store: line breaks become blanks, every "|" not
 * already escaped is escaped, and the ends are trimmed.
 */
export function cellSource(text: string): string {
  const flat = text.replace(/\r\n?|\n/g, " ");
  let out = "";
  for (let i = 0; i < flat.length; i += 1) {
    const char = flat[i]!;
    if (char === "\\" && flat[i + 1] === "|") {
      out += "\\|";
      i += 1;
    } else if (char === "|") {
      out += "\\|";
    } else {
      out += char;
    }
  }
  return out.trim();
}

/** A cell as the reader sees it: escaped pipes shown plainly. */
export function cellDisplay(source: string): string {
  return source.replace(/\\\|/g, "|");
}
