// How the table widget shows its rows without changing the text: sorted by one column in natural
// order ("item 2" before "item 10"), filtered to rows holding a text, and with the widths the
// writer dragged the columns to. The view keeps the source position of every row it shows.

import type { ParsedTable } from "./table-parse";
import { cellDisplay } from "./table-write";

export type SortDirection = "ascending" | "descending";

export interface TableView {
  readonly sort: { readonly column: number; readonly direction: SortDirection } | null;
  readonly filter: string;
  /** Column widths in pixels, by column; absent columns take their natural width. */
  readonly widths: Readonly<Record<number, number>>;
}

export const sourceOrder: TableView = { sort: null, filter: "", widths: {} };

export const minColumnWidth = 90;
export const maxColumnWidth = 600;

export function clampWidth(width: number): number {
  return Math.round(Math.min(maxColumnWidth, Math.max(minColumnWidth, width)));
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

/** Natural order: runs of digits compare as numbers, letters without regard to case. */
export function naturalCompare(a: string, b: string): number {
  return collator.compare(a, b);
}

/** The source positions of the rows the view shows, in the order it shows them. */
export function visibleRows(table: ParsedTable, view: TableView): number[] {
  const needle = view.filter.trim().toLowerCase();
  let order = table.rows.map((_, i) => i);
  if (needle !== "") {
    order = order.filter((i) =>
      table.rows[i]!.some((cell) => cellDisplay(cell).toLowerCase().includes(needle)),
    );
  }
  const sort = view.sort;
  if (sort !== null) {
    const sign = sort.direction === "ascending" ? 1 : -1;
    const key = (i: number) => cellDisplay(table.rows[i]![sort.column] ?? "");
    // Equal keys keep their source order, whichever the direction.
    order.sort((a, b) => sign * naturalCompare(key(a), key(b)) || a - b);
  }
  return order;
}
