// Names and places for new entries: the untitled names tried in turn, the extension a named
// document or board gets, and the folder new entries go to.

import { joinPath } from "./locator";
import type { LibraryEntry } from "./wire";

export type NewEntryKind = "document" | "canvas";

export const maxUntitledAttempts = 1000;

export function extensionOf(kind: NewEntryKind): string {
  return kind === "document" ? ".md" : ".canvas";
}

/** The n-th name tried: "Untitled", "Untitled 2", … (or "Untitled Canvas …") with the extension. */
export function untitledName(kind: NewEntryKind, n: number): string {
  const stem = kind === "document" ? "Untitled" : "Untitled Canvas";
  return `${n === 1 ? stem : `${stem} ${n}`}${extensionOf(kind)}`;
}

/** A named document or board keeps an extension the writer typed, in any case. */
export function withExtension(kind: NewEntryKind, name: string): string {
  const extension = extensionOf(kind);
  return name.toLowerCase().endsWith(extension) ? name : `${name}${extension}`;
}

/** The n-th folder name tried: "Untitled", "Untitled 2", … */
export function untitledFolderName(n: number): string {
  return n === 1 ? "Untitled" : `Untitled ${n}`;
}

export function untitledPath(kind: NewEntryKind, folder: string, n: number): string {
  return joinPath(folder, untitledName(kind, n));
}

/**
 * The folder new entries go to: the selected folder, else the active document's folder, else the
 * Vault's last working folder, else the root. A folder that is gone from the scan is passed over.
 */
export function targetFolder(
  candidates: readonly (string | null | undefined)[],
  entries: readonly LibraryEntry[] | null,
): string {
  const folders =
    entries === null
      ? null
      : new Set(entries.filter((e) => e.kind === "folder").map((e) => e.path));
  for (const candidate of candidates) {
    if (candidate === null || candidate === undefined) continue;
    if (candidate === "") return "";
    if (folders === null || folders.has(candidate)) return candidate;
  }
  return "";
}
