// The Library page's wording derived from its state: what each section says when it has nothing
// to list, what a card or a row says about an entry, the paging line and the footer.

import { formatDate, formatSize } from "./format";
import {
  folderName,
  itemCount,
  type FolderListing,
  type LibraryEntry,
  type LibraryIndex,
} from "./library-entries";
import {
  libraryTexts,
  readingYourVault,
  typeLabels,
  vaultRootLabel,
  type SectionKind,
} from "./messages";
import type { ScanView } from "./scan-view";

/**
 * The line a section shows instead of entries, or null when it lists some. A section whose
 * entries lie past the shown page says nothing: the paging line explains.
 */
export function sectionMessage(
  view: ScanView,
  section: SectionKind,
  folder: string,
  listing: FolderListing | null,
): string | null {
  switch (view.status) {
    case "no-vault":
      return libraryTexts.noVault(section);
    case "loading":
      return readingYourVault;
    case "failed":
      return view.message;
    case "ready": {
      const has = section === "folders" ? listing?.hasFolders : listing?.hasFiles;
      if (has === true) return null;
      return folder === ""
        ? libraryTexts.vaultHasNone(section)
        : libraryTexts.folderHasNone(folderName(folder, view.vaultName), section);
    }
  }
}

/** "Showing the first 500 of 1200 entries here." while part of the folder is hidden. */
export function pagingLine(listing: FolderListing, folder: string): string | null {
  const { shown, total } = listing.paging;
  if (shown >= total) return null;
  return libraryTexts.showingFirst(shown, total, folder === "" ? null : folderName(folder, ""));
}

export function moreButton(listing: FolderListing): string | null {
  return listing.paging.more > 0 ? libraryTexts.showMore(listing.paging.more) : null;
}

export function typeLabel(entry: Pick<LibraryEntry, "kind">): string {
  return typeLabels[entry.kind];
}

export interface EntryTexts {
  readonly place: string;
  /** "<type> · <size>" for a file, "<n> items" for a folder. */
  readonly detail: string;
  readonly modified: string;
  /** The list view's columns. */
  readonly folderColumn: string;
  readonly typeColumn: string;
  readonly sizeColumn: string;
  readonly dateColumn: string;
}

export function entryTexts(entry: LibraryEntry, index: LibraryIndex, locale?: string): EntryTexts {
  const date = formatDate(entry.modifiedAt, locale);
  const folder = entry.kind === "folder";
  const size = folder
    ? libraryTexts.items(itemCount(index, entry.path))
    : formatSize(entry.byteSize);
  return {
    place:
      entry.folder === ""
        ? libraryTexts.inRoot
        : libraryTexts.inFolder(folderName(entry.folder, "")),
    detail: folder ? size : libraryTexts.typeAndSize(typeLabel(entry), size),
    modified: libraryTexts.modified(date),
    folderColumn: entry.folder === "" ? vaultRootLabel : entry.folder,
    typeColumn: typeLabel(entry),
    sizeColumn: size,
    dateColumn: date,
  };
}

/** The footer: how many files the folder holds. */
export function fileCountLine(index: LibraryIndex | null, folder: string): string | null {
  if (index === null) return null;
  return libraryTexts.files(index.contents.get(folder)?.files.length ?? 0);
}

/** The question asked before something goes to the Trash. */
export function trashQuestion(entry: Pick<LibraryEntry, "kind" | "name">): string {
  return entry.kind === "folder"
    ? libraryTexts.trashFolderAsk(entry.name)
    : libraryTexts.trashFileAsk(entry.name);
}
