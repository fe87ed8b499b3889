// Texts of the shell, kept in one place so code and tests share them.

import type { Destination } from "./shell-state";

export const productName = "TAVO";
/** The version this Studio was built for; shown when the program cannot tell its own. */
export const builtInVersion = "0.1.0";

export const rootElementMessage = "TAVO Desktop cannot start: the root element is missing.";

export const crashScreen = {
  title: "TAVO stopped drawing.",
  safe: "Your Vault is a folder on this computer and nothing in it was touched. Everything TAVO had already saved is still there, and reopening finds it.",
  unsaved:
    "Anything typed since the last save may not have been written yet. Reload first — TAVO looks for interrupted work when it reopens your Vault.",
  reload: "Reload TAVO",
  quit: "Quit",
  version: (version: string) => `TAVO ${version} — quote this version if you report it.`,
} as const;

export const destinationLabels: Record<Destination, string> = {
  home: "Home",
  editor: "Editor",
  canvas: "Canvas",
  wisp: "Wisp",
  quarry: "Quarry",
  library: "Library",
  history: "History",
};

export const railTexts = {
  label: "Primary navigation",
  tooltip: (label: string) => `${label} — Ctrl click for a new tab`,
  settings: "Settings",
  appearance: "Appearance",
  fold: "Fold Studio",
  open: "Open Studio",
  glassDensity: (percent: number) => `Glass density ${percent}%`,
} as const;

export const leftPanelTexts = {
  label: "Workspace navigation",
  tabs: { explorer: "Explorer", context: "Context" },
  context: "Context for your current work appears here.",
  resize: "Resize workspace navigation",
  show: "Show workspace navigation",
  hide: "Hide workspace navigation",
} as const;

export const tabStripTexts = {
  label: "Open tabs",
  scrollLeft: "Scroll tabs left",
  scrollRight: "Scroll tabs right",
  close: (title: string) => `Close ${title}`,
  back: "Back",
  forward: "Forward",
  addPane: "Open another pane",
  closePane: "Close this pane",
} as const;

export const windowButtonTexts = {
  minimize: "Minimize window",
  toggle: "Toggle window size",
  close: "Close window",
} as const;

export const layoutTexts = {
  footer: "Document status",
  footerIdle: "No document open",
  expand: "Expand Main Layout",
  restore: "Restore Studio layout",
  totalFocus: "Total Focus",
  exitTotalFocus: "Exit Total Focus",
  main: "Main layout",
  pane: (index: number) => `Pane ${index}`,
} as const;

export const rightPanelTexts = {
  label: "Contextual panel",
  resize: "Resize contextual panel",
  selector: "Panel feature",
  features: {
    wisp: "Wisp",
    toolbar: "Advanced Toolbar",
    history: "History",
    quarry: "Quarry",
    sync: "Sync",
  },
  placeholders: {
    history:
      "History is not in this panel yet. Open it from the rail to see the studio's activity.",
  },
  accompany: (document: string) => `It will accompany ${document}.`,
  close: "Close the contextual panel",
  open: "Open the contextual panel",
} as const;

/** What a document or board tab says where the Studio runs without the program's core. */
export const pagePlaceholders: Record<string, { title: string; body: string }> = {
  editor: {
    title: "Editor",
    body: "Documents do not open in this build of the Studio yet. Your files are untouched in your Vault.",
  },
  canvas: {
    title: "Canvas",
    body: "Canvas boards do not open in this build of the Studio yet. Your boards are untouched in your Vault.",
  },
};

export const unknownPagePlaceholder = {
  title: "Not available",
  body: "This tab shows something this build of the Studio does not know yet.",
} as const;

export const externalLinkFailure = "Your browser could not be opened.";
