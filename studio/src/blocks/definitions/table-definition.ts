// The table block: a GFM table, with an optional metadata comment line before it.

import { tableDiagnostics } from "../table/table-checks";
import { parseTable, tableName, type ParsedTable } from "../table/table-parse";
import { cellDisplay, serialiseTable } from "../table/table-write";
import {
  inertCapabilities,
  locateBlock,
  withinSourceLimit,
  type BlockDefinition,
} from "./block-definition";
import { definitionTexts } from "./messages";

/** The table's words: its name, then one line per row with the cells separated by tabs. */
function tablePlainText(table: ParsedTable): string {
  const line = (cells: readonly string[]) => cells.map(cellDisplay).join("\t");
  return [tableName(table), line(table.header), ...table.rows.map(line)].join("\n");
}

export const tableDefinition: BlockDefinition<ParsedTable> = {
  kind: "table",
  label: "Table",
  schemaId: "tavo.table-block",
  schemaVersion: 1,
  fallback: "A GFM table, readable anywhere",
  capabilities: inertCapabilities,
  limits: { maxSourceBytes: 262144, maxDepth: 1 },
  locate: (text, position) => locateBlock("table", text, position),
  parse(source) {
    if (!withinSourceLimit(tableDefinition, source)) {
      return { ok: false, error: definitionTexts.tooLarge };
    }
    const parsed = parseTable(source);
    return parsed.ok ? { ok: true, value: parsed.table } : parsed;
  },
  serialise: serialiseTable,
  toPlainText: tablePlainText,
  validate: tableDiagnostics,
};
