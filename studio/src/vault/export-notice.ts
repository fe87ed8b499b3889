// The sentence shown after an export: how many files went where, and what was left out.

import { exportTexts } from "./messages";
import type { ExportResult, SkippedItem } from "./wire";

function describeSkipped(item: SkippedItem): string {
  if (item.reason === "tavo-directory") return exportTexts.tavoDirectory;
  if (item.reason === "unsupported-link") return exportTexts.link(item.path);
  return item.path;
}

export function exportNotice(result: ExportResult): string {
  const copied = exportTexts.copied(result.filesCopied, result.destination);
  if (result.skipped.length === 0) return copied;
  return `${copied}${exportTexts.notIncluded}${result.skipped.map(describeSkipped).join(", ")}`;
}
