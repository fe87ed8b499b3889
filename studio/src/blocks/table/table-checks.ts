// What a table's reader should know: a delimiter row that does not match the header (an error:
// other readers may not see a table at all) and rows short of cells (a warning).

import type { ParsedTable } from "./table-parse";
import { tableTexts } from "./messages";

export interface TableDiagnostic {
  readonly severity: "error" | "warning";
  readonly message: string;
}

export function tableDiagnostics(table: ParsedTable): TableDiagnostic[] {
  const found: TableDiagnostic[] = [];
  const header = table.header.length;
  if (table.alignments.length !== header) {
    found.push({
      severity: "error",
      message: tableTexts.delimiterMismatch(table.alignments.length, header),
    });
  }
  const uneven = table.rows.filter((row) => row.length !== header).length;
  if (uneven > 0)
    found.push({ severity: "warning", message: tableTexts.shortRows(uneven, header) });
  return found;
}

/** How the table is presented: structured only when asked for, or titled without a choice. */
export function tablePresentation(table: ParsedTable): "simple" | "structured" {
  const metadata = table.metadata;
  if (metadata === null) return "simple";
  const presentation = metadata["presentation"];
  if (presentation === "structured") return "structured";
  if (presentation === "simple") return "simple";
  const title = metadata["title"];
  return typeof title === "string" && title.trim() !== "" ? "structured" : "simple";
}

export function rowSelectionShown(table: ParsedTable): boolean {
  return table.metadata?.["rowSelection"] === true;
}
