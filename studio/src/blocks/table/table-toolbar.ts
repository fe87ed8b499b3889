// The table's toolbar: add a row or a column, filter the rows, restore the source order, turn the
// table into a chart, and the table's own options (name, presentation, row checkboxes, delete).

import { tableTexts } from "./messages";
import { drawRows } from "./table-body";
import { editInPlace } from "./table-cell-editor";
import { rowSelectionShown, tablePresentation } from "./table-checks";
import { tableIcon } from "./table-icons";
import { iconButton, menuButton } from "./table-menu";
import * as ops from "./table-ops";
import { tableName, type ParsedTable } from "./table-parse";
import type { TableWidget } from "./table-state";

/** The chart block drawn from the table, loaded only when the writer asks for it. */
async function chartFromTable(table: ParsedTable) {
  const { chartBlockFromTable } = await import("../chart/from-table");
  return chartBlockFromTable({ header: table.header, rows: table.rows });
}

export function toolbar(widget: TableWidget): HTMLElement {
  const { readOnly, view } = widget;
  const bar = document.createElement("div");
  bar.className = "table-block__toolbar";
  bar.setAttribute("role", "toolbar");
  bar.setAttribute("aria-label", tableTexts.tableTools);
  if (!readOnly) {
    bar.append(
      iconButton("table-block__tool", tableTexts.addRow, tableIcon("addRow"), () =>
        widget.commit(ops.addRow(widget.table)),
      ),
      iconButton("table-block__tool", tableTexts.addColumn, tableIcon("addColumn"), () =>
        widget.commit(ops.addColumn(widget.table)),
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
    widget.view = { ...widget.view, filter: filter.value };
    drawRows(widget);
  });
  bar.append(filter);
  if (view.sort !== null) {
    bar.append(
      iconButton("table-block__tool", tableTexts.restoreOrder, tableIcon("restore"), () =>
        widget.setView({ ...widget.view, sort: null }),
      ),
    );
  }
  if (!readOnly) {
    bar.append(
      iconButton("table-block__tool", tableTexts.visualization, tableIcon("chart"), () => {
        const from = widget.source;
        chartFromTable(widget.table).then(
          (chart) => {
            if (!chart.ok) {
              widget.status.textContent = chart.message;
              return;
            }
            // Only the table this widget still shows gains the chart.
            if (widget.source === from) widget.replaceSource(`${widget.source}\n\n${chart.source}`);
          },
          () => undefined,
        );
      }),
      menuButton("table-block__tool", tableTexts.tableOptions, tableIcon("settings"), () => {
        const table = widget.table;
        const structured = tablePresentation(table) === "structured";
        const checkboxes = rowSelectionShown(table);
        return [
          {
            label: tableTexts.renameTable,
            run: () => {
              const name =
                widget.dom.querySelector<HTMLElement>(".table-block__caption") ??
                addCaption(widget);
              editInPlace(widget, name, tableName(widget.table), tableTexts.renameTable, (text) =>
                widget.commit(ops.setTitle(widget.table, text)),
              );
            },
          },
          {
            label: structured ? tableTexts.useSimple : tableTexts.useStructured,
            run: () =>
              widget.commit(
                ops.setPresentation(widget.table, structured ? "simple" : "structured"),
              ),
          },
          {
            label: checkboxes ? tableTexts.hideRowCheckboxes : tableTexts.showRowCheckboxes,
            run: () => widget.commit(ops.setRowSelection(widget.table, !checkboxes)),
          },
          { label: tableTexts.deleteTable, run: () => widget.replaceSource("") },
        ];
      }),
    );
  }
  return bar;
}

function addCaption(widget: TableWidget): HTMLElement {
  const caption = document.createElement("div");
  caption.className = "table-block__caption";
  widget.dom.prepend(caption);
  return caption;
}
