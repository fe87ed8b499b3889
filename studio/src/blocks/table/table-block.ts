// The table widget. It shows the header and cells with their alignment (status and type columns
// as badges) and, where the view edits, every structured change: cells and headers edited in
// place (Enter or leaving commits, Escape cancels), rows and columns added, moved and deleted,
// alignment, the table's name and presentation. Each change writes the whole table back in
// aligned form. Sorting, filtering and column widths only change what the widget shows.

import type {
  BlockRenderContext,
  BlockRenderer,
  RenderedBlock,
} from "../../editor/surface/block-kinds";
import { tableTexts } from "./messages";
import { drawWidget } from "./table-draw";
import { parseTable, tableName, type ParsedTable } from "./table-parse";
import type { FocusKey, TableWidget } from "./table-state";
import { sourceOrder, type TableView } from "./table-view";
import { serialiseTable } from "./table-write";
import "./table.css";

/** What drawing a table needs from the surface. */
export interface TableSurface {
  readonly source: string;
  readonly readOnly: boolean;
  readonly replaceSource: (text: string) => void;
}

export function drawTable(surface: TableSurface): RenderedBlock {
  const parsed = parseTable(surface.source);
  if (!parsed.ok) throw new Error(parsed.error);
  /** The source this widget just wrote, so its own write-back is taken in place. */
  let written: string | null = null;
  /** The cell to focus once that write-back is shown. */
  let pendingFocus: FocusKey = null;

  const dom = document.createElement("div");
  dom.className = "table-block";
  const status = document.createElement("p");
  status.className = "table-block__status";
  status.setAttribute("role", "status");

  const draw = (focus: FocusKey = null) => drawWidget(widget, focus);

  const commit = (next: ParsedTable, focus: FocusKey = null) => {
    const text = serialiseTable(next);
    written = text;
    pendingFocus = focus;
    widget.replaceSource(text);
    // Taken in place by `update`, or refused (no change): either way the widget shows its table.
    if (written !== null) {
      written = null;
      draw(focus);
    }
  };

  const setView = (next: TableView) => {
    widget.view = next;
    draw();
  };

  const widget: TableWidget = {
    dom,
    status,
    readOnly: surface.readOnly,
    table: parsed.table,
    source: surface.source,
    replaceSource: surface.replaceSource,
    view: sourceOrder,
    columns: [],
    tbody: document.createElement("tbody"),
    dragFrom: null,
    commit,
    setView,
    draw,
  };

  draw();

  return {
    dom,
    // The widget's own write-back comes back as the block's new source: it is shown in place,
    // keeping the sort, filter and widths the writer chose. Any other change draws anew.
    update: (context: BlockRenderContext) => {
      if (written === null || context.block.source !== written || context.readOnly) return false;
      const next = parseTable(context.block.source);
      if (!next.ok) return false;
      written = null;
      widget.table = next.table;
      widget.source = context.block.source;
      widget.replaceSource = context.replaceSource;
      draw(pendingFocus);
      return true;
    },
  };
}

export function renderTable(source: string): RenderedBlock {
  return drawTable({ source, readOnly: true, replaceSource: () => undefined });
}

export const tableBlockRenderer: BlockRenderer = {
  kind: "table",
  title: (block) => {
    const parsed = parseTable(block.source);
    return parsed.ok ? tableName(parsed.table) : tableTexts.defaultName;
  },
  render: (context) =>
    drawTable({
      source: context.block.source,
      readOnly: context.readOnly,
      replaceSource: context.replaceSource,
    }),
};
