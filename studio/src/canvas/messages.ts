// Texts of Canvas boards, kept in one place so the board, its editor and the tests share them.

export const readTexts = {
  notJson: (detail: string) => `This Canvas file could not be read: ${detail}`,
  notJsonBare: "This Canvas file could not be read.",
  notCanvas: "This Canvas file is not a JSON Canvas document.",
  nodesUnreadable: "This Canvas file's cards could not be read.",
  edgesUnreadable: "This Canvas file's connections could not be read.",
  nodeNotObject: (n: number) =>
    `Node ${n} was not an object. It is not shown, and it stays in the file as it is.`,
  nodeWithoutId: (n: number) =>
    `Node ${n} had no id. It is not shown, and it stays in the file as it is.`,
  unsupportedType: (id: string, type: string) =>
    `"${id}" has a type TAVO cannot show (${type === "" ? "none" : `"${type}"`}). It is drawn as a placeholder and stays in the file as it is.`,
  fileWithoutPath: (id: string) =>
    `"${id}" is a file card with no path. It is drawn as a placeholder and stays in the file as it is.`,
  linkWithoutUrl: (id: string) =>
    `"${id}" is a link card with no URL. It is drawn as a placeholder and stays in the file as it is.`,
  duplicateNode: (id: string) =>
    `Two cards shared the id "${id}". The second is not shown, and it stays in the file as it is.`,
  edgeNotObject: (n: number) =>
    `Connection ${n} was not an object. It is not shown, and it stays in the file as it is.`,
  edgeIncomplete: (n: number) =>
    `Connection ${n} was incomplete. It is not shown, and it stays in the file as it is.`,
  edgeDangling: (id: string) =>
    `Connection "${id}" points at a card that is not on this board. It is not shown, and it stays in the file as it is.`,
  duplicateEdge: (id: string) =>
    `Two connections shared the id "${id}". The second is not shown, and it stays in the file as it is.`,
  warningsTitle: "Canvas warnings",
  verifyFailed: (reason: string) => `TAVO could not verify this Canvas before saving: ${reason}`,
} as const;

export const boardTexts = {
  inMemory:
    "This board is only in memory. TAVO keeps it while the Studio is open, but it needs a Vault before it can be stored — open or create one to keep it.",
  opening: "Opening…",
  openFailed: "This Canvas could not be opened.",
  conflict:
    "This Canvas changed outside TAVO while you were editing it. Saving is paused so nothing is lost — both versions are still here.",
  saveFailed: "This Canvas could not be saved. Your board is still here.",
  nothingChanged: "Nothing on disk has been changed.",
  detached:
    "This Canvas is no longer in the Vault. Your board is still here, but TAVO will not recreate the file.",
  statusLabel: "Canvas save status",
  untitledStem: "Untitled Canvas",
} as const;

export const colorTexts = {
  presets: [
    { value: null, name: "Default", hex: "#929397" },
    { value: "1", name: "Red", hex: "#eb5265" },
    { value: "2", name: "Orange", hex: "#df9340" },
    { value: "3", name: "Yellow", hex: "#d6c957" },
    { value: "4", name: "Green", hex: "#4ba878" },
    { value: "5", name: "Cyan", hex: "#39a9b8" },
    { value: "6", name: "Purple", hex: "#9d76d5" },
  ],
  custom: "Custom color",
  hex: "Hex color",
  apply: "Apply color",
  customStart: "#fc3a69",
  label: "Card color",
} as const;

export const editorTexts = {
  newNote: "New note",
  newNoteDrag: "New note · drag to place",
  newChecklist: "New checklist note",
  addDocument: "Add document from Vault",
  addMedia: "Add media from Vault",
  searchUnavailable: "Vault search is unavailable.",
  noMatches: "No matching Vault items.",
  enterToInsert: "Enter to insert",
  escToDismiss: "Esc to dismiss",
  searchLabel: "Search the Vault",
  badVaultItem: "This Vault item could not be inserted.",
  pasteOutsideImage: "Add the image to your Vault, then choose Add media from Vault.",
  dropOutsideFile: "Add the file to your Vault, then choose Add media from Vault.",
  connect: (side: string) => `Connect ${side}`,
  settings: "Canvas settings",
  showGrid: "Show grid",
  snapToGrid: "Snap to grid",
  toolbar: "Canvas tools",
  board: "Canvas board",
  editNote: "Note text",
  checklistItem: "Checklist item",
  loading: "Loading the board…",
  loadFailed: "The board editor could not be loaded.",
  tryAgain: "Try again",
  close: "Close",
} as const;

/** The key help: each command's name and its keys. */
export const keyTexts = {
  zoomFit: "Zoom to fit",
  zoomSelection: "Zoom to selection",
  selectAll: "Select all",
  newNote: "New note",
  newChecklist: "New checklist note",
  moveLeft: "Move left",
  moveRight: "Move right",
  moveUp: "Move up",
  moveDown: "Move down",
  duplicate: "Duplicate selection",
  remove: "Remove selection",
  undo: "Undo",
  redo: "Redo",
  help: "Canvas help",
  leave: "Leave editing / content interaction",
  pan: "Pan",
  panHorizontal: "Pan horizontally",
  zoom: "Zoom",
  addRemoveSelection: "Add / remove selection",
  marquee: "Marquee selection",
  placeNote: "Place a new note",
  constrain: "Constrain card movement",
  noSnap: "Temporarily disable snapping",
} as const;

export const cardTexts = {
  untitledNote: "Untitled note",
  group: "Group",
  wikipedia: (title: string) => `${title} — Wikipedia`,
  pdfPage: (n: number) => `PDF page ${n}`,
  pdfFailed: "This PDF could not be displayed. Open its source to inspect it.",
  boardPreview: (n: number) => `Canvas preview with ${n} cards`,
  otherFile: "Open this file in its app.",
  missingSource: "This source is unavailable. Your card is still here.",
  tryAgain: "Try again",
  noVault: "Open a Vault to preview this source.",
  openDocument: "Double-click to open document",
  interact: "Double-click to interact",
  returnToCanvas: "Return to Canvas",
  foreignTitle: (type: string) => (type === "" ? "Card without a type" : `Card of type “${type}”`),
  foreignBody:
    "TAVO cannot show this card. It stays in the file exactly as it is; you can move it or remove it.",
} as const;

export const webTexts = {
  blankHint: "If this page is blank, its website may block embedding.",
  reload: "Reload",
  openExternally: "Open externally",
  pageOptions: "Page options",
  openInBrowser: "Open this page in your browser",
  couldNotDisplay: "This page could not be displayed here.",
  unsafe: "This address cannot be opened safely.",
} as const;

export const libraryTexts = {
  title: "Canvas",
  intro: "Spatial boards over the work in your Vault.",
  boardsIn: (vault: string) => `Boards in ${vault}.`,
  empty: "No Canvas files yet",
  noVault: "No Vault is open",
  noVaultBody:
    "Canvas boards live in your Vault, beside your documents. Open one to see its boards here.",
  searchCards: "Search this Canvas…",
  noMatchingCards: "No matching cards",
  noCards: "No cards on this Canvas yet",
  cardsLabel: "Cards on this Canvas",
} as const;
