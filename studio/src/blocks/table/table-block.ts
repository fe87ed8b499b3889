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
import { inlineText } from "../../editor/widgets/inline-text";
import { tableTexts } from "./messages";
import { badgeColumn, badgeTone } from "./table-badges";
import { rowSelectionShown, tableDiagnostics, tablePresentation } from "./table-checks";
import { tableIcon } from "./table-icons";
import { menuButton, type MenuItem } from "./table-menu";
import * as ops from "./table-ops";
import {
  columnCount,
  parseTable,
  tableName,
  type Alignment,
  type ParsedTable,
} from "./table-parse";
import {
  clampWidth,
  sourceOrder,
  visibleRows,
  type SortDirection,
  type TableView,
} from "./table-view";
import { cellDisplay, serialiseTable } from "./table-write";
import "./table.css";

/** What drawing a table needs from the surface. */
export interface TableSurface {
  readonly source: string;
  readonly readOnly: boolean;
  readonly replaceSource: (text: string) => void;
}

/** Where the focus was, so it can return after the table is drawn again. */
type FocusKey = { readonly row: number; readonly column: number } | null;

const alignmentChoices: readonly [Alignment, string][] = [
  ["left", tableTexts.alignLeft],
  ["center", tableTexts.alignCenter],
  ["right", tableTexts.alignRight],
  ["none", tableTexts.alignNone],
];

function iconButton(className: string, label: string, icon: Element, onClick: () => void) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = className;
  button.title = label;
  button.setAttribute("aria-label", label);
  button.append(icon);
  button.addEventListener("click", (event) => {
    event.preventDefault();
    onClick();
  });
  return button;
}

/** The chart block drawn from the table, loaded only when the writer asks for it. */
async function chartFromTable(table: ParsedTable) {
  const { chartBlockFromTable } = await import("../chart/from-table");
  return chartBlockFromTable({ header: table.header, rows: table.rows });
}

export function drawTable(surface: TableSurface): RenderedBlock {
  const parsed = parseTable(surface.source);
  if (!parsed.ok) throw new Error(parsed.error);
  let table = parsed.table;
  let source = surface.source;
  let replaceSource = surface.replaceSource;
  let view: TableView = sourceOrder;
  /** The source this widget just wrote, so its own write-back is taken in place. */
  let written: string | null = null;
  /** The cell to focus once that write-back is shown. */
  let pendingFocus: FocusKey = null;
  const readOnly = surface.readOnly;

  const dom = document.createElement("div");
  dom.className = "table-block";
  const status = document.createElement("p");
  status.className = "table-block__status";
  status.setAttribute("role", "status");

  /** Writes `next` back; when the text did not change the widget redraws from what it has. */
  const commit = (next: ParsedTable, focus: FocusKey = null) => {
    const text = serialiseTable(next);
    written = text;
    pendingFocus = focus;
    replaceSource(text);
    // Taken in place by `update`, or refused (no change): either way the widget shows its table.
    if (written !== null) {
      written = null;
      draw(focus);
    }
  };

  const setView = (next: TableView) => {
    view = next;
    draw();
  };

  /** Swaps `target`'s content for a text field; Enter or leaving commits, Escape cancels. */
  const editInPlace = (
    target: HTMLElement,
    initial: string,
    label: string,
    onCommit: (text: string, refocus: boolean) => void,
  ) => {
    const input = document.createElement("input");
    input.type = "text";
    input.className = "table-block__input";
    input.value = initial;
    input.setAttribute("aria-label", label);
    let settled = false;
    // Enter and Escape keep the focus on the table; leaving it lets the focus go where it went.
    const settle = (keep: boolean, refocus: boolean) => {
      if (settled) return;
      settled = true;
      if (keep && input.value !== initial) onCommit(input.value, refocus);
      else draw(refocus ? focusOf(target) : null);
    };
    input.addEventListener("keydown", (event) => {
      event.stopPropagation();
      if (event.key === "Enter") {
        event.preventDefault();
        settle(true, true);
      } else if (event.key === "Escape") {
        event.preventDefault();
        settle(false, true);
      }
    });
    input.addEventListener("blur", () => settle(true, false));
    target.replaceChildren(input);
    input.focus();
    input.select();
  };

  const focusOf = (element: HTMLElement): FocusKey => {
    const row = Number(element.dataset.row);
    const column = Number(element.dataset.column);
    return Number.isInteger(row) && Number.isInteger(column) ? { row, column } : null;
  };

  const cellContent = (text: string, column: number): Node => {
    const display = cellDisplay(text);
    const tone = badgeTone(badgeColumn(cellDisplay(table.header[column] ?? "")), display);
    if (tone === null) {
      const span = document.createElement("span");
      span.append(inlineText(display));
      return span;
    }
    const badge = document.createElement("span");
    badge.className = "table-badge";
    badge.dataset.tone = tone;
    badge.textContent = display;
    return badge;
  };

  const columnMenu = (column: number, name: string): HTMLElement =>
    menuButton(
      "table-block__icon-button",
      tableTexts.columnOptions(name),
      tableIcon("columnOptions"),
      (): MenuItem[] => {
        const sorted = view.sort?.column === column ? view.sort.direction : null;
        const sortBy = (direction: SortDirection) => () =>
          setView({ ...view, sort: { column, direction } });
        const items: MenuItem[] = [
          {
            label: tableTexts.sortAscending,
            disabled: sorted === "ascending",
            run: sortBy("ascending"),
          },
          {
            label: tableTexts.sortDescending,
            disabled: sorted === "descending",
            run: sortBy("descending"),
          },
        ];
        if (readOnly) return items;
        const current = table.alignments[column] ?? "none";
        for (const [alignment, label] of alignmentChoices) {
          items.push({
            label,
            disabled: alignment === current,
            run: () => commit(ops.setAlignment(table, column, alignment)),
          });
        }
        items.push(
          {
            label: tableTexts.renameHeader,
            run: () => {
              const th = dom.querySelector<HTMLElement>(
                `th[data-column="${column}"] .table-block__name`,
              );
              if (th === null) return;
              editInPlace(
                th,
                cellDisplay(table.header[column] ?? ""),
                tableTexts.renameHeader,
                (text) => commit(ops.renameHeader(table, column, text)),
              );
            },
          },
          {
            label: tableTexts.insertColumnLeft,
            run: () => commit(ops.insertColumn(table, column)),
          },
          {
            label: tableTexts.insertColumnRight,
            run: () => commit(ops.insertColumn(table, column + 1)),
          },
          {
            label: tableTexts.deleteColumn,
            disabled: columnCount(table) <= 1,
            run: () => {
              const next = ops.deleteColumn(table, column);
              if (next !== null) commit(next);
            },
          },
        );
        return items;
      },
    );

  const resizeHandle = (column: number, name: string, th: HTMLElement): HTMLElement => {
    const handle = document.createElement("span");
    handle.className = "table-block__resize";
    handle.tabIndex = 0;
    handle.setAttribute("role", "separator");
    handle.setAttribute("aria-orientation", "vertical");
    handle.setAttribute("aria-label", tableTexts.resizeColumn(name));
    const width = () => view.widths[column] ?? th.getBoundingClientRect().width;
    const setWidth = (next: number) => {
      view = { ...view, widths: { ...view.widths, [column]: clampWidth(next) } };
      applyWidths();
    };
    handle.addEventListener("keydown", (event) => {
      if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
      event.preventDefault();
      setWidth(width() + (event.key === "ArrowRight" ? 10 : -10));
    });
    handle.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      const startX = event.clientX;
      const start = width();
      const move = (moved: PointerEvent) => setWidth(start + moved.clientX - startX);
      const up = () => {
        document.removeEventListener("pointermove", move);
        document.removeEventListener("pointerup", up);
      };
      document.addEventListener("pointermove", move);
      document.addEventListener("pointerup", up);
    });
    return handle;
  };

  let columnsElement: HTMLTableColElement[] = [];
  const applyWidths = () => {
    columnsElement.forEach((col, column) => {
      const width = view.widths[column];
      col.style.width = width === undefined ? "" : `${width}px`;
    });
  };

  let dragFrom: number | null = null;

  // The controls of a row sit in a row header, so the row's cells are only its data.
  const rowControls = (row: number): HTMLElement => {
    const td = document.createElement("th");
    td.scope = "row";
    td.className = "table-block__row-controls";
    const grip = iconButton(
      "table-block__icon-button table-block__grip",
      tableTexts.dragRow,
      tableIcon("grip"),
      () => undefined,
    );
    grip.draggable = true;
    grip.addEventListener("dragstart", (event) => {
      dragFrom = row;
      event.dataTransfer?.setData("text/plain", String(row));
      if (event.dataTransfer !== null) event.dataTransfer.effectAllowed = "move";
    });
    grip.addEventListener("dragend", () => {
      dragFrom = null;
    });
    const menu = menuButton(
      "table-block__icon-button",
      tableTexts.rowOptions(row + 1),
      tableIcon("rowOptions"),
      () => [
        {
          label: tableTexts.moveRowUp,
          disabled: row === 0,
          run: () => commit(ops.moveRow(table, row, row - 1)),
        },
        {
          label: tableTexts.moveRowDown,
          disabled: row === table.rows.length - 1,
          run: () => commit(ops.moveRow(table, row, row + 1)),
        },
        { label: tableTexts.deleteRow, run: () => commit(ops.deleteRow(table, row)) },
      ],
    );
    td.append(grip, menu);
    return td;
  };

  const bodyCell = (row: number, column: number, text: string): HTMLElement => {
    const td = document.createElement("td");
    td.dataset.row = String(row);
    td.dataset.column = String(column);
    const alignment = table.alignments[column];
    if (alignment !== undefined && alignment !== "none") td.style.textAlign = alignment;
    td.append(cellContent(text, column));
    if (readOnly) return td;
    td.tabIndex = 0;
    td.classList.add("table-block__cell--editable");
    td.title = tableTexts.editCell;
    const start = () => {
      if (td.querySelector("input") !== null) return;
      editInPlace(
        td,
        cellDisplay(table.rows[row]?.[column] ?? ""),
        tableTexts.editCell,
        (value, refocus) =>
          commit(ops.setCell(table, row, column, value), refocus ? { row, column } : null),
      );
    };
    td.addEventListener("click", start);
    td.addEventListener("keydown", (event) => {
      if (event.target !== td) return;
      if (event.key === "Enter" || event.key === "F2") {
        event.preventDefault();
        start();
      }
    });
    return td;
  };

  const toolbar = (): HTMLElement => {
    const bar = document.createElement("div");
    bar.className = "table-block__toolbar";
    bar.setAttribute("role", "toolbar");
    bar.setAttribute("aria-label", tableTexts.tableTools);
    if (!readOnly) {
      bar.append(
        iconButton("table-block__tool", tableTexts.addRow, tableIcon("addRow"), () =>
          commit(ops.addRow(table)),
        ),
        iconButton("table-block__tool", tableTexts.addColumn, tableIcon("addColumn"), () =>
          commit(ops.addColumn(table)),
        ),
      );
    }
    const filter = document.createElement("input");
    filter.type = "search";
    filter.className = "table-block__filter";
    filter.placeholder = tableTexts.filterRows;
    filter.setAttribute("aria-label", tableTexts.filterRows);
    filter.value = view.filter;
    filter.addEventListener("keydown", (event) => event.stopPropagation());
    filter.addEventListener("input", () => {
      view = { ...view, filter: filter.value };
      drawRows();
    });
    bar.append(filter);
    if (view.sort !== null) {
      bar.append(
        iconButton("table-block__tool", tableTexts.restoreOrder, tableIcon("restore"), () =>
          setView({ ...view, sort: null }),
        ),
      );
    }
    if (!readOnly) {
      bar.append(
        iconButton("table-block__tool", tableTexts.visualization, tableIcon("chart"), () => {
          const from = source;
          chartFromTable(table).then(
            (chart) => {
              if (!chart.ok) {
                status.textContent = chart.message;
                return;
              }
              // Only the table this widget still shows gains the chart.
              if (source === from) replaceSource(`${source}\n\n${chart.source}`);
            },
            () => undefined,
          );
        }),
        menuButton("table-block__tool", tableTexts.tableOptions, tableIcon("settings"), () => {
          const structured = tablePresentation(table) === "structured";
          const checkboxes = rowSelectionShown(table);
          return [
            {
              label: tableTexts.renameTable,
              run: () => {
                const name =
                  dom.querySelector<HTMLElement>(".table-block__caption") ?? addCaption();
                editInPlace(name, tableName(table), tableTexts.renameTable, (text) =>
                  commit(ops.setTitle(table, text)),
                );
              },
            },
            {
              label: structured ? tableTexts.useSimple : tableTexts.useStructured,
              run: () => commit(ops.setPresentation(table, structured ? "simple" : "structured")),
            },
            {
              label: checkboxes ? tableTexts.hideRowCheckboxes : tableTexts.showRowCheckboxes,
              run: () => commit(ops.setRowSelection(table, !checkboxes)),
            },
            { label: tableTexts.deleteTable, run: () => replaceSource("") },
          ];
        }),
      );
    }
    return bar;
  };

  const addCaption = (): HTMLElement => {
    const caption = document.createElement("div");
    caption.className = "table-block__caption";
    dom.prepend(caption);
    return caption;
  };

  let tbody = document.createElement("tbody");
  const drawRows = () => {
    const columns = columnCount(table);
    const checkboxes = rowSelectionShown(table) && tablePresentation(table) === "structured";
    const rows = visibleRows(table, view);
    const next = document.createElement("tbody");
    for (const row of rows) {
      const tr = document.createElement("tr");
      tr.dataset.row = String(row);
      if (checkboxes) {
        const td = document.createElement("th");
        td.scope = "row";
        td.className = "table-block__select";
        const box = document.createElement("input");
        box.type = "checkbox";
        box.setAttribute("aria-label", tableTexts.selectRow(row + 1));
        td.append(box);
        tr.append(td);
      }
      if (!readOnly) {
        tr.append(rowControls(row));
        tr.addEventListener("dragover", (event) => {
          if (dragFrom !== null) event.preventDefault();
        });
        tr.addEventListener("drop", (event) => {
          event.preventDefault();
          if (dragFrom !== null && dragFrom !== row) commit(ops.moveRow(table, dragFrom, row));
          dragFrom = null;
        });
      }
      const cells = table.rows[row] ?? [];
      for (let column = 0; column < columns; column += 1) {
        tr.append(bodyCell(row, column, cells[column] ?? ""));
      }
      next.append(tr);
    }
    if (rows.length === 0 && table.rows.length > 0) {
      const tr = document.createElement("tr");
      const td = document.createElement("td");
      td.className = "table-block__empty";
      td.colSpan = columns + (readOnly ? 0 : 1) + (checkboxes ? 1 : 0);
      td.textContent = tableTexts.noMatches;
      tr.append(td);
      next.append(tr);
    }
    tbody.replaceWith(next);
    tbody = next;
  };

  const draw = (focus: FocusKey = null) => {
    const columns = columnCount(table);
    const structured = tablePresentation(table) === "structured";
    const checkboxes = rowSelectionShown(table) && structured;
    dom.dataset.presentation = structured ? "structured" : "simple";
    const parts: HTMLElement[] = [];
    if (structured) {
      const caption = document.createElement("div");
      caption.className = "table-block__caption";
      caption.textContent = tableName(table);
      parts.push(caption);
    }
    const diagnostics = tableDiagnostics(table);
    if (diagnostics.length > 0) {
      const list = document.createElement("ul");
      list.className = "table-block__diagnostics";
      for (const diagnostic of diagnostics) {
        const item = document.createElement("li");
        item.dataset.severity = diagnostic.severity;
        item.textContent = diagnostic.message;
        list.append(item);
      }
      parts.push(list);
    }
    if (!readOnly) parts.push(toolbar());
    const scroll = document.createElement("div");
    scroll.className = "table-block__scroll";
    const element = document.createElement("table");
    element.setAttribute("aria-label", tableName(table));
    const colgroup = document.createElement("colgroup");
    const leading = (checkboxes ? 1 : 0) + (readOnly ? 0 : 1);
    for (let i = 0; i < leading; i += 1) {
      const col = document.createElement("col");
      col.className = "table-block__control-column";
      colgroup.append(col);
    }
    columnsElement = Array.from({ length: columns }, () => document.createElement("col"));
    colgroup.append(...columnsElement);
    const head = document.createElement("thead");
    const headRow = document.createElement("tr");
    for (let i = 0; i < leading; i += 1) {
      const th = document.createElement("th");
      th.className = "table-block__control-header";
      headRow.append(th);
    }
    for (let column = 0; column < columns; column += 1) {
      const th = document.createElement("th");
      th.dataset.column = String(column);
      const alignment = table.alignments[column];
      if (alignment !== undefined && alignment !== "none") th.style.textAlign = alignment;
      if (view.sort?.column === column) th.setAttribute("aria-sort", view.sort.direction);
      const header = cellDisplay(table.header[column] ?? "");
      const name = document.createElement("span");
      name.className = "table-block__name";
      name.append(inlineText(header));
      th.append(name);
      if (!readOnly) {
        const label = header || tableTexts.newColumn(column + 1);
        th.append(columnMenu(column, label), resizeHandle(column, label, th));
      }
      headRow.append(th);
    }
    head.append(headRow);
    tbody = document.createElement("tbody");
    element.append(colgroup, head, tbody);
    scroll.append(element);
    parts.push(scroll, status);
    dom.replaceChildren(...parts);
    status.textContent = "";
    applyWidths();
    drawRows();
    if (focus !== null) {
      dom
        .querySelector<HTMLElement>(`td[data-row="${focus.row}"][data-column="${focus.column}"]`)
        ?.focus();
    }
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
      table = next.table;
      source = context.block.source;
      replaceSource = context.replaceSource;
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
