// What the parts of one table widget share: the table it shows, how it shows it, the elements
// drawn last, and the ways to write a change back or draw anew.

import type { ParsedTable } from "./table-parse";
import type { TableView } from "./table-view";

/** Where the focus was, so it can return after the table is drawn again. */
export type FocusKey = { readonly row: number; readonly column: number } | null;

export interface TableWidget {
  readonly dom: HTMLElement;
  readonly status: HTMLElement;
  readonly readOnly: boolean;
  table: ParsedTable;
  source: string;
  replaceSource: (text: string) => void;
  view: TableView;
  /** The drawn table's column elements, which carry the widths the writer chose. */
  columns: HTMLTableColElement[];
  tbody: HTMLTableSectionElement;
  /** The row whose grip is being dragged. */
  dragFrom: number | null;
  /** Writes `next` back; when the text did not change the widget redraws from what it has. */
  commit(next: ParsedTable, focus?: FocusKey): void;
  setView(next: TableView): void;
  draw(focus?: FocusKey): void;
}
