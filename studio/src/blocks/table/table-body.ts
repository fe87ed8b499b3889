// The table's rows as the view shows them: each row's controls (grip to drag it, menu to move
// or delete it), its optional selection checkbox, and its cells, drawn with their alignment and
// badges and edited in place.

import { inlineText } from "../../editor/widgets/inline-text";
import { tableTexts } from "./messages";
import { badgeColumn, badgeTone } from "./table-badges";
import { editInPlace } from "./table-cell-editor";
import { rowSelectionShown, tablePresentation } from "./table-checks";
import { tableIcon } from "./table-icons";
import { iconButton, menuButton } from "./table-menu";
import * as ops from "./table-ops";
import { columnCount } from "./table-parse";
import type { TableWidget } from "./table-state";
import { visibleRows } from "./table-view";
import { cellDisplay } from "./table-write";

/** Draws the body anew, for the view as it is now; the header and the widths stay. */
export function drawRows(widget: TableWidget) {
  const { table, view, readOnly } = widget;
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
      tr.append(rowControls(widget, row));
      tr.addEventListener("dragover", (event) => {
        if (widget.dragFrom !== null) event.preventDefault();
      });
      tr.addEventListener("drop", (event) => {
        event.preventDefault();
        const from = widget.dragFrom;
        if (from !== null && from !== row) widget.commit(ops.moveRow(widget.table, from, row));
        widget.dragFrom = null;
      });
    }
    const cells = table.rows[row] ?? [];
    for (let column = 0; column < columns; column += 1) {
      tr.append(bodyCell(widget, row, column, cells[column] ?? ""));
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
  widget.tbody.replaceWith(next);
  widget.tbody = next;
}

// The controls of a row sit in a row header, so the row's cells are only its data.
function rowControls(widget: TableWidget, row: number): HTMLElement {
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
    widget.dragFrom = row;
    event.dataTransfer?.setData("text/plain", String(row));
    if (event.dataTransfer !== null) event.dataTransfer.effectAllowed = "move";
  });
  grip.addEventListener("dragend", () => {
    widget.dragFrom = null;
  });
  const menu = menuButton(
    "table-block__icon-button",
    tableTexts.rowOptions(row + 1),
    tableIcon("rowOptions"),
    () => [
      {
        label: tableTexts.moveRowUp,
        disabled: row === 0,
        run: () => widget.commit(ops.moveRow(widget.table, row, row - 1)),
      },
      {
        label: tableTexts.moveRowDown,
        disabled: row === widget.table.rows.length - 1,
        run: () => widget.commit(ops.moveRow(widget.table, row, row + 1)),
      },
      {
        label: tableTexts.deleteRow,
        run: () => widget.commit(ops.deleteRow(widget.table, row)),
      },
    ],
  );
  td.append(grip, menu);
  return td;
}

function bodyCell(widget: TableWidget, row: number, column: number, text: string): HTMLElement {
  const td = document.createElement("td");
  td.dataset.row = String(row);
  td.dataset.column = String(column);
  const alignment = widget.table.alignments[column];
  if (alignment !== undefined && alignment !== "none") td.style.textAlign = alignment;
  td.append(cellContent(widget, text, column));
  if (widget.readOnly) return td;
  td.tabIndex = 0;
  td.classList.add("table-block__cell--editable");
  td.title = tableTexts.editCell;
  const start = () => {
    if (td.querySelector("input") !== null) return;
    editInPlace(
      widget,
      td,
      cellDisplay(widget.table.rows[row]?.[column] ?? ""),
      tableTexts.editCell,
      (value, refocus) =>
        widget.commit(
          ops.setCell(widget.table, row, column, value),
          refocus ? { row, column } : null,
        ),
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
}

/** A cell's text, or a badge where its column holds statuses or types. */
function cellContent(widget: TableWidget, text: string, column: number): Node {
  const display = cellDisplay(text);
  const tone = badgeTone(badgeColumn(cellDisplay(widget.table.header[column] ?? "")), display);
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
}
