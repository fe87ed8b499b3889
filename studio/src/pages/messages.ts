// Texts of the Library, Home and History pages, the explorer tree and the file tab, kept in one
// place so code and tests share them.

import { previewTooLarge } from "../vault/preview-bytes";

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export const formatTexts = {
  none: "—",
  unknownTime: "at an unknown time",
  justNow: "just now",
  minutesAgo: (n: number) => `${plural(n, "minute", "minutes")} ago`,
  hoursAgo: (n: number) => `${plural(n, "hour", "hours")} ago`,
  daysAgo: (n: number) => `${plural(n, "day", "days")} ago`,
  onDate: (date: string) => `on ${date}`,
} as const;

export const readingYourVault = "Reading your Vault…";
export const vaultRootLabel = "Vault root";

export type SectionKind = "folders" | "files";

export const libraryTexts = {
  title: "Library",
  intro: (vault: string | null) =>
    vault === null
      ? "Browse your Vault, explore folders and find your files."
      : `Browse ${vault}, explore folders and find your files.`,
  openVault: "Open a Vault",
  breadcrumbs: "Folder path",
  rootCrumb: "Vault",
  views: "View",
  cardView: "Card view",
  listView: "List view",
  columns: {
    name: "Name",
    folder: "Folder",
    modified: "Last modified",
    type: "Type",
    size: "Size",
  },
  sections: { folders: "Folders", files: "Files" } as Record<SectionKind, string>,
  inFolder: (folder: string) => `In ${folder}`,
  inRoot: "In Vault root",
  typeAndSize: (type: string, size: string) => `${type} · ${size}`,
  modified: (date: string) => `Modified ${date}`,
  items: (n: number) => plural(n, "item", "items"),
  files: (n: number) => plural(n, "file", "files"),
  showingFirst: (shown: number, total: number, folder: string | null) =>
    `Showing the first ${shown} of ${total} entries ${folder === null ? "here" : `in ${folder}`}.`,
  showMore: (n: number) => `Show ${n} more`,
  noVault: (section: SectionKind) => `Your ${section} appear here once a Vault is open.`,
  vaultHasNone: (section: SectionKind) => `This Vault has no ${section}.`,
  folderHasNone: (folder: string, section: SectionKind) => `${folder} has no ${section}.`,
  newDocument: "New document",
  newFolder: "New folder",
  namedDocument: "Name a new document…",
  namedFolder: "Name a new folder…",
  newDocumentName: "New document name",
  newFolderName: "New folder name",
  create: "Create",
  cancel: "Cancel",
  renameAsk: (name: string) => `New name for ${name}`,
  rename: "Rename",
  renameItem: (name: string) => `Rename ${name}`,
  trashItem: (name: string) => `Move ${name} to the Trash`,
  trashFolderAsk: (name: string) => `Move ${name} and everything in it to the Trash?`,
  trashFileAsk: (name: string) => `Move ${name} to the Trash?`,
  moveToTrash: "Move to Trash",
  keep: "Keep",
  search: "Search a file or folder…",
  filters: ["Type", "Last modified", "Sort by"] as const,
  notInBeta: "Not in this beta",
  actions: "Library actions",
  itemActions: (name: string) => `Actions for ${name}`,
} as const;

export const typeLabels = {
  markdown: "Document",
  canvas: "Canvas",
  image: "Image",
  pdf: "PDF",
  "other-file": "File",
  folder: "Folder",
  "unsupported-link": "Link",
} as const;

export const homeTexts = {
  intro: (vault: string | null) =>
    vault === null
      ? "Pick up exactly where your writing left off."
      : `Pick up exactly where your writing left off in ${vault}.`,
  continueWriting: "Continue writing",
  resume: "Resume session",
  nothingYet: "Nothing to resume yet",
  nothingNoVault: "Open a Vault to see your most recent work here, ready to continue.",
  nothingReady: "Open a document and it will be waiting here next time.",
  recentDocuments: "Recent documents",
  recentProjects: "Recent projects",
  vaultRoot: vaultRootLabel,
  quickAccess: "Quick access",
  tiles: {
    "new-document": "New Document",
    "new-canvas": "New Canvas",
    wisp: "Wisp",
    history: "History",
    library: "Library",
  },
  unavailable: "Available in the Studio",
  untitled: { document: "Untitled", canvas: "Untitled Canvas" },
  lastOpened: (when: string) => `Opened ${when}`,
} as const;

export const historyTexts = {
  title: "History",
  scopes: {
    all: "All",
    documents: "Documents",
    canvas: "Canvas",
    versions: "Versions",
    comments: "Comments",
  },
  scopeLabel: "Show",
  ranges: { today: "Today", week: "7 days", month: "30 days" },
  rangeLabel: "Range",
  today: "Today",
  yesterday: "Yesterday",
  events: {
    updated: "Updated",
    created: "Created",
    restored: "Version restored",
    renamed: "Renamed",
    synced: "Synced",
  },
  inRoot: "In the Vault root",
  inFolder: (folder: string) => `In ${folder}`,
  noVersion: "—",
  noVault: "Open a Vault and its documents, versions and changes appear here, grouped by day.",
  noActivity: "This Vault has no activity yet.",
  nothingInRange: "Nothing in this range. Try 7 or 30 days.",
  note: "Versions, restores and comments join this feed when History arrives.",
  version: "Version",
} as const;

export const explorerTexts = {
  label: "Explorer",
  tree: "Vault files",
  newDocument: "New document",
  newFolder: "New folder",
  newFolderAtRoot: "New folder at the Vault root",
  createIn: (folder: string) => `Create in ${folder}`,
  createDocument: "New document",
  createCanvas: "New Canvas",
  createFolder: "New folder",
  noVault: "Your projects and documents appear here once a Vault is open.",
  reading: "Reading the Vault…",
  empty: "This Vault is empty.",
  renameLabels: { folder: "Folder name", canvas: "Canvas title", document: "Document title" },
} as const;

export const resourceTexts = {
  openInApp: "Open in default app",
  notPreviewed: "This file opens in its default app. Your original stays in the Vault.",
  tooLarge: previewTooLarge,
  unreadable: "This file could not be read. Check that it is still available in your Vault.",
  loadingPreview: "Loading preview…",
  previewLabel: (name: string) => `Preview of ${name}`,
  notOpen: "This file belongs to a Vault that is not open. Open that Vault to use it.",
  details: (type: string, size: string, date: string) => `${type} · ${size} · Modified ${date}`,
  missing: "This file is no longer in the Vault.",
} as const;
