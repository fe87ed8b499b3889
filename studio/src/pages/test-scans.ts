// Small scans for the page tests, written as paths: a path ending in "/" is a folder, the kind of
// a file follows from its extension as the program decides it.

import type { EntryKind, LibraryEntry, ScanResult } from "../vault/wire";

export const testVaultId = "v1";

function kindOf(path: string): EntryKind {
  if (path.endsWith("/")) return "folder";
  const extension = path.slice(path.lastIndexOf(".") + 1).toLowerCase();
  if (extension === "md") return "markdown";
  if (extension === "canvas") return "canvas";
  if (extension === "png") return "image";
  if (extension === "pdf") return "pdf";
  if (extension === "link") return "unsupported-link";
  return "other-file";
}

export function scanEntry(item: string, modifiedAt = 1_000, byteSize = 10): LibraryEntry {
  const path = item.replace(/\/$/, "");
  const kind = kindOf(item);
  return {
    path,
    name: path.slice(path.lastIndexOf("/") + 1),
    kind,
    byteSize: kind === "folder" || kind === "unsupported-link" ? 0 : byteSize,
    modifiedAt,
  };
}

export function scanOf(written: readonly string[], truncated = false): ScanResult {
  return { vaultId: testVaultId, entries: written.map((item) => scanEntry(item)), truncated };
}

/** A folder holding `folders` sub-folders and `files` files, in the program's sorted order. */
export function bigFolder(folder: string, folders: number, files: number): string[] {
  const prefix = folder === "" ? "" : `${folder}/`;
  const written = folder === "" ? [] : [`${folder}/`];
  for (let i = 0; i < folders; i += 1) written.push(`${prefix}d${String(i).padStart(5, "0")}/`);
  for (let i = 0; i < files; i += 1) written.push(`${prefix}f${String(i).padStart(5, "0")}.md`);
  return written;
}
