// The table's reading form: the header and the cells as an HTML table, each column aligned as
// its delimiter cell says. Short rows show empty cells.

import type { BlockRenderer, RenderedBlock } from "../../editor/surface/block-kinds";
import { inlineText } from "../../editor/widgets/inline-text";
import { columnCount, parseTable, tableName, type ParsedTable } from "./table-parse";
import "./table.css";

function cell(tag: "th" | "td", text: string, alignment: string | undefined): HTMLElement {
  const element = document.createElement(tag);
  if (alignment !== undefined && alignment !== "none") element.style.textAlign = alignment;
  element.append(inlineText(text.replace(/\\\|/g, "|")));
  return element;
}

function row(tag: "th" | "td", cells: readonly string[], table: ParsedTable, columns: number) {
  const tr = document.createElement("tr");
  for (let i = 0; i < columns; i += 1) tr.append(cell(tag, cells[i] ?? "", table.alignments[i]));
  return tr;
}

export function renderTable(source: string): RenderedBlock {
  const parsed = parseTable(source);
  if (!parsed.ok) throw new Error(parsed.error);
  const { table } = parsed;
  const columns = columnCount(table);
  const wrapper = document.createElement("div");
  wrapper.className = "table-block";
  const element = document.createElement("table");
  // The frame's header names the table; the table carries the name for assistive technology.
  element.setAttribute("aria-label", tableName(table));
  const head = document.createElement("thead");
  head.append(row("th", table.header, table, columns));
  const body = document.createElement("tbody");
  for (const cells of table.rows) body.append(row("td", cells, table, columns));
  element.append(head, body);
  wrapper.append(element);
  return { dom: wrapper };
}

export const tableBlockRenderer: BlockRenderer = {
  kind: "table",
  title: (block) => {
    const parsed = parseTable(block.source);
    return parsed.ok ? tableName(parsed.table) : "Table";
  },
  render: (context) => renderTable(context.block.source),
};
