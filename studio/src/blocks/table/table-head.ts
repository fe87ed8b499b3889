// The table's header row: each column's name, its menu (sort, alignment, rename, insert and
// delete) and the handle that drags its width; and the widths put on the drawn columns.

import { inlineText } from "../../editor/widgets/inline-text";
import { tableTexts } from "./messages";
import { editInPlace } from "./table-cell-editor";
import { tableIcon } from "./table-icons";
import { menuButton, type MenuItem } from "./table-menu";
import * as ops from "./table-ops";
import { columnCount, type Alignment } from "./table-parse";
import type { TableWidget } from "./table-state";
import { clampWidth, type SortDirection } from "./table-view";
import { cellDisplay } from "./table-write";

const alignmentChoices: readonly [Alignment, string][] = [
  ["left", tableTexts.alignLeft],
  ["center", tableTexts.alignCenter],
  ["right", tableTexts.alignRight],
  ["none", tableTexts.alignNone],
];

export function headerCell(widget: TableWidget, column: number): HTMLElement {
  const { table, view } = widget;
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
  if (!widget.readOnly) {
    const label = header || tableTexts.newColumn(column + 1);
    th.append(columnMenu(widget, column, label), resizeHandle(widget, column, label, th));
  }
  return th;
}

function columnMenu(widget: TableWidget, column: number, name: string): HTMLElement {
  return menuButton(
    "table-block__icon-button",
    tableTexts.columnOptions(name),
    tableIcon("columnOptions"),
    (): MenuItem[] => {
      const sorted = widget.view.sort?.column === column ? widget.view.sort.direction : null;
      const sortBy = (direction: SortDirection) => () =>
        widget.setView({ ...widget.view, sort: { column, direction } });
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
      if (widget.readOnly) return items;
      const current = widget.table.alignments[column] ?? "none";
      for (const [alignment, label] of alignmentChoices) {
        items.push({
          label,
          disabled: alignment === current,
          run: () => widget.commit(ops.setAlignment(widget.table, column, alignment)),
        });
      }
      items.push(
        {
          label: tableTexts.renameHeader,
          run: () => {
            const th = widget.dom.querySelector<HTMLElement>(
              `th[data-column="${column}"] .table-block__name`,
            );
            if (th === null) return;
            editInPlace(
              widget,
              th,
              cellDisplay(widget.table.header[column] ?? ""),
              tableTexts.renameHeader,
              (text) => widget.commit(ops.renameHeader(widget.table, column, text)),
            );
          },
        },
        {
          label: tableTexts.insertColumnLeft,
          run: () => widget.commit(ops.insertColumn(widget.table, column)),
        },
        {
          label: tableTexts.insertColumnRight,
          run: () => widget.commit(ops.insertColumn(widget.table, column + 1)),
        },
        {
          label: tableTexts.deleteColumn,
          disabled: columnCount(widget.table) <= 1,
          run: () => {
            const next = ops.deleteColumn(widget.table, column);
            if (next !== null) widget.commit(next);
          },
        },
      );
      return items;
    },
  );
}

function resizeHandle(
  widget: TableWidget,
  column: number,
  name: string,
  th: HTMLElement,
): HTMLElement {
  const handle = document.createElement("span");
  handle.className = "table-block__resize";
  handle.tabIndex = 0;
  handle.setAttribute("role", "separator");
  handle.setAttribute("aria-orientation", "vertical");
  handle.setAttribute("aria-label", tableTexts.resizeColumn(name));
  const width = () => widget.view.widths[column] ?? th.getBoundingClientRect().width;
  const setWidth = (next: number) => {
    const view = widget.view;
    widget.view = { ...view, widths: { ...view.widths, [column]: clampWidth(next) } };
    applyWidths(widget);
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
}

export function applyWidths(widget: TableWidget) {
  widget.columns.forEach((col, column) => {
    const width = widget.view.widths[column];
    col.style.width = width === undefined ? "" : `${width}px`;
  });
}
