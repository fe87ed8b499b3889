// The explorer's rows: the scan as a tree, each folder followed by what it holds unless it is
// collapsed, and how many rows are drawn (300 at a time, more as the writer scrolls or when the
// entry being renamed lies further down).

import { folderContents, type LibraryEntry, type LibraryIndex } from "../library-entries";

export interface TreeRow {
  readonly entry: LibraryEntry;
  /** 1 for the Vault root's own entries. */
  readonly depth: number;
  readonly expandable: boolean;
  readonly expanded: boolean;
}

/**
 * Depth first with an explicit stack: a Vault's folders can nest deeper than the call stack
 * would like, and a scan can hold 50,000 entries.
 */
export function treeRows(index: LibraryIndex, collapsed: ReadonlySet<string>): TreeRow[] {
  const rows: TreeRow[] = [];
  const stack: { entry: LibraryEntry; depth: number }[] = [];
  const pushChildren = (folder: string, depth: number) => {
    const { folders, files } = folderContents(index, folder);
    for (let i = files.length - 1; i >= 0; i -= 1) stack.push({ entry: files[i]!, depth });
    for (let i = folders.length - 1; i >= 0; i -= 1) stack.push({ entry: folders[i]!, depth });
  };
  pushChildren("", 1);
  while (stack.length > 0) {
    const { entry, depth } = stack.pop()!;
    if (entry.kind !== "folder") {
      rows.push({ entry, depth, expandable: false, expanded: false });
      continue;
    }
    const contents = folderContents(index, entry.path);
    const expandable = contents.folders.length + contents.files.length > 0;
    const expanded = expandable && !collapsed.has(entry.path);
    rows.push({ entry, depth, expandable, expanded });
    if (expanded) pushChildren(entry.path, depth + 1);
  }
  return rows;
}

export const rowStep = 300;

/** How many rows to draw: at least `limit`, and far enough to include the row `target`. */
export function drawnRowCount(total: number, limit: number, target: number): number {
  let count = Math.max(limit, rowStep);
  if (target >= count) count = Math.ceil((target + 1) / rowStep) * rowStep;
  return Math.min(total, count);
}

/** The folders that hold `path`, outermost first. */
export function ancestorFolders(path: string): string[] {
  const parts = path.split("/");
  return parts.slice(0, -1).map((_, i) => parts.slice(0, i + 1).join("/"));
}

/** `collapsed` with every folder above `path` opened, so its row can be seen. */
export function revealPath(collapsed: ReadonlySet<string>, path: string): ReadonlySet<string> {
  const closed = ancestorFolders(path).filter((folder) => collapsed.has(folder));
  if (closed.length === 0) return collapsed;
  const next = new Set(collapsed);
  for (const folder of closed) next.delete(folder);
  return next;
}

export function toggleFolder(collapsed: ReadonlySet<string>, folder: string): ReadonlySet<string> {
  const next = new Set(collapsed);
  if (next.has(folder)) next.delete(folder);
  else next.add(folder);
  return next;
}
