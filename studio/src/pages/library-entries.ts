// The Library's view of a scan: one entry per scanned item with its locator and folder, and an
// index from each folder to what it holds. A scan can hold 50,000 items, so the index is built
// once per scan and every page and the explorer read from the same one.

import { formatLocator, lastSegment, parentFolder } from "../vault/locator";
import type { EntryKind, LibraryEntry as ScanEntry, ScanResult } from "../vault/wire";
import { isOpenable } from "../vault/wire";

export interface LibraryEntry {
  /** The document locator `<vaultId>:<path>`. */
  readonly id: string;
  readonly name: string;
  readonly path: string;
  /** The path up to its last "/", "" for the root. */
  readonly folder: string;
  readonly kind: EntryKind;
  readonly byteSize: number;
  readonly modifiedAt: number;
  readonly openable: boolean;
  readonly issue?: string;
}

export function toLibraryEntry(vaultId: string, entry: ScanEntry): LibraryEntry {
  return {
    id: formatLocator(vaultId, entry.path),
    name: entry.name,
    path: entry.path,
    folder: parentFolder(entry.path),
    kind: entry.kind,
    byteSize: entry.byteSize,
    modifiedAt: entry.modifiedAt,
    openable: isOpenable(entry),
    ...(entry.issue === undefined ? {} : { issue: entry.issue }),
  };
}

export interface FolderContents {
  readonly folders: readonly LibraryEntry[];
  readonly files: readonly LibraryEntry[];
}

const emptyContents: FolderContents = { folders: [], files: [] };

export interface LibraryIndex {
  readonly vaultId: string;
  readonly truncated: boolean;
  /** Every entry in scan order. */
  readonly entries: readonly LibraryEntry[];
  readonly byPath: ReadonlyMap<string, LibraryEntry>;
  /** Folder path ("" for the root) to its folders and its files, each in scan order. */
  readonly contents: ReadonlyMap<string, FolderContents>;
  readonly fileCount: number;
}

export function buildLibraryIndex(vaultId: string, scan: ScanResult): LibraryIndex {
  const entries: LibraryEntry[] = [];
  const byPath = new Map<string, LibraryEntry>();
  const folders = new Map<string, LibraryEntry[]>();
  const files = new Map<string, LibraryEntry[]>();
  let fileCount = 0;
  for (const scanned of scan.entries) {
    const entry = toLibraryEntry(vaultId, scanned);
    entries.push(entry);
    byPath.set(entry.path, entry);
    const group = entry.kind === "folder" ? folders : files;
    if (entry.kind !== "folder") fileCount += 1;
    const list = group.get(entry.folder);
    if (list === undefined) group.set(entry.folder, [entry]);
    else list.push(entry);
  }
  const contents = new Map<string, FolderContents>();
  for (const key of new Set([...folders.keys(), ...files.keys()])) {
    contents.set(key, { folders: folders.get(key) ?? [], files: files.get(key) ?? [] });
  }
  return { vaultId, truncated: scan.truncated, entries, byPath, contents, fileCount };
}

const indexes = new WeakMap<ScanResult, LibraryIndex>();

/** The index of a scan, built on first use; later readers of the same scan share it. */
export function libraryIndex(vaultId: string, scan: ScanResult): LibraryIndex {
  const cached = indexes.get(scan);
  if (cached !== undefined && cached.vaultId === vaultId) return cached;
  const index = buildLibraryIndex(vaultId, scan);
  indexes.set(scan, index);
  return index;
}

export function folderContents(index: LibraryIndex, folder: string): FolderContents {
  return index.contents.get(folder) ?? emptyContents;
}

/** How many items a folder holds directly. */
export function itemCount(index: LibraryIndex, folder: string): number {
  const contents = folderContents(index, folder);
  return contents.folders.length + contents.files.length;
}

export function folderExists(index: LibraryIndex, folder: string): boolean {
  return folder === "" || index.byPath.get(folder)?.kind === "folder";
}

/** The folder the Library shows: the one asked for, or the root once it left the scan. */
export function resolveFolder(index: LibraryIndex | null, folder: string | null): string {
  if (folder === null || folder === "") return "";
  if (index === null) return folder;
  return folderExists(index, folder) ? folder : "";
}

export interface Crumb {
  readonly folder: string;
  readonly label: string;
}

/** The way from the Vault's root to `folder`, named by the Vault and each folder's name. */
export function breadcrumbs(vaultName: string, folder: string): Crumb[] {
  const crumbs: Crumb[] = [{ folder: "", label: vaultName }];
  if (folder === "") return crumbs;
  const parts = folder.split("/");
  parts.forEach((label, i) => crumbs.push({ folder: parts.slice(0, i + 1).join("/"), label }));
  return crumbs;
}

/** A folder as the pages name it: its last segment, the Vault's name for the root. */
export function folderName(folder: string, vaultName: string): string {
  return folder === "" ? vaultName : lastSegment(folder);
}

// --- Showing a long folder a page at a time ----------------------------------------------------

export const pageStep = 500;

export interface Paging {
  readonly shown: number;
  readonly total: number;
  /** How many the next "Show <m> more" adds; 0 when everything is shown. */
  readonly more: number;
}

/** `limit` is how many the writer asked to see so far (500, 1000, …). */
export function paging(total: number, limit: number, step = pageStep): Paging {
  const shown = Math.min(total, Math.max(0, limit));
  return { shown, total, more: Math.min(step, total - shown) };
}

export interface FolderListing {
  readonly folders: readonly LibraryEntry[];
  readonly files: readonly LibraryEntry[];
  readonly paging: Paging;
  readonly hasFolders: boolean;
  readonly hasFiles: boolean;
}

/** The current folder's folders first, then its files, the first `limit` of them together. */
export function folderListing(index: LibraryIndex, folder: string, limit: number): FolderListing {
  const contents = folderContents(index, folder);
  const total = contents.folders.length + contents.files.length;
  const page = paging(total, limit);
  const folders = contents.folders.slice(0, page.shown);
  const files = contents.files.slice(0, page.shown - folders.length);
  return {
    folders,
    files,
    paging: page,
    hasFolders: contents.folders.length > 0,
    hasFiles: contents.files.length > 0,
  };
}
