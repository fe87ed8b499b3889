// Renaming an entry in place: a document or board is renamed by its title, and keeps the
// extension it had, so the writer cannot turn a document into some other kind of file by
// accident; a folder is renamed by its whole name.

import type { LibraryEntry } from "../library-entries";
import { explorerTexts } from "../messages";

export interface RenameField {
  readonly label: string;
  readonly initial: string;
  /** Kept on the new name, e.g. ".md"; "" for folders. */
  readonly extension: string;
}

/** Entries that can be renamed in the tree; other files are renamed from the Library. */
export function renamableInline(entry: Pick<LibraryEntry, "kind">): boolean {
  return entry.kind === "folder" || entry.kind === "markdown" || entry.kind === "canvas";
}

function splitExtension(name: string): { stem: string; extension: string } {
  const dot = name.lastIndexOf(".");
  // ".md" alone is a name without an extension; there is no title to keep apart from it.
  if (dot <= 0) return { stem: name, extension: "" };
  return { stem: name.slice(0, dot), extension: name.slice(dot) };
}

export function renameField(entry: Pick<LibraryEntry, "kind" | "name">): RenameField {
  if (entry.kind === "folder")
    return { label: explorerTexts.renameLabels.folder, initial: entry.name, extension: "" };
  const { stem, extension } = splitExtension(entry.name);
  return {
    label:
      entry.kind === "canvas"
        ? explorerTexts.renameLabels.canvas
        : explorerTexts.renameLabels.document,
    initial: stem,
    extension,
  };
}

/**
 * The new name for what the writer typed, or null when the rename is cancelled: an empty name,
 * or one that changes nothing. A title typed with its own extension is not given it twice.
 */
export function renamedName(
  entry: Pick<LibraryEntry, "name">,
  field: RenameField,
  typed: string,
): string | null {
  const title = typed.trim();
  if (title === "") return null;
  const { extension } = field;
  const hasExtension =
    extension !== "" &&
    title.toLowerCase().endsWith(extension.toLowerCase()) &&
    title.length > extension.length;
  const name = extension === "" || hasExtension ? title : `${title}${extension}`;
  return name === entry.name ? null : name;
}
