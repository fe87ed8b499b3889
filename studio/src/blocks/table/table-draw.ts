// Draws the whole table widget anew: the name, the diagnostics, the toolbar, the header and the
// rows, with the widths the writer chose; then the focus returns to the cell it was in.

import { drawRows } from "./table-body";
import { rowSelectionShown, tableDiagnostics, tablePresentation } from "./table-checks";
import { applyWidths, headerCell } from "./table-head";
import { columnCount, tableName } from "./table-parse";
import type { FocusKey, TableWidget } from "./table-state";
import { toolbar } from "./table-toolbar";

export function drawWidget(widget: TableWidget, focus: FocusKey = null) {
  const { dom, status, readOnly, table } = widget;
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
  if (!readOnly) parts.push(toolbar(widget));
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
  widget.columns = Array.from({ length: columns }, () => document.createElement("col"));
  colgroup.append(...widget.columns);
  const head = document.createElement("thead");
  const headRow = document.createElement("tr");
  for (let i = 0; i < leading; i += 1) {
    const th = document.createElement("th");
    th.className = "table-block__control-header";
    headRow.append(th);
  }
  for (let column = 0; column < columns; column += 1) {
    headRow.append(headerCell(widget, column));
  }
  head.append(headRow);
  widget.tbody = document.createElement("tbody");
  element.append(colgroup, head, widget.tbody);
  scroll.append(element);
  parts.push(scroll, status);
  dom.replaceChildren(...parts);
  status.textContent = "";
  applyWidths(widget);
  drawRows(widget);
  if (focus !== null) {
    dom
      .querySelector<HTMLElement>(`td[data-row="${focus.row}"][data-column="${focus.column}"]`)
      ?.focus();
  }
}
