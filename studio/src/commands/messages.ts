// Texts of the editor commands, their menus and the Advanced Toolbar, kept in one place so the
// code and the tests share them.

export const reasons = {
  readOnly: "This view is read-only",
  insideCodeBlock: "Not available inside a code block",
  alreadyInCodeBlock: "Already inside a code block",
  firstItemCannotNest: "A list's first item cannot be nested",
  placeCaretInList: "Place the caret in a list item",
  alreadyOuterLevel: "Already at the outer level",
  notConnected: (label: string) => `${label} is not connected in this build`,
  wispUnavailable: "Wisp is not available here",
  quarryUnavailable: "Quarry is not available here",
  canvasNotConnected: "Canvas overview is not connected yet",
  moreToInsert: "Citations, charts and diagrams arrive with their block sessions",
  comments: "Comments arrive with the review sessions",
  exports: "Export arrives with the export sessions",
  noFocusLayout: "This host has no focus layout",
  repairPrivate: "Repair Private metadata in Source first",
  oneSelection: "Choose one selection to change its Private boundary",
  privateInherited: "Private is inherited; remove it at its document or ancestor",
  meaningfulWriting: "Select meaningful writing",
  withinOneRegion: "Select within one Private region to remove its boundary",
  /** An action whose editor piece (find, insertion dialog) this editor was not given. */
  notInThisEditor: "Not available in this editor",
} as const;

export const categoryLabels: Record<string, string> = {
  text: "Text",
  structure: "Structure",
  blocks: "Blocks",
  references: "References",
  media: "Media",
  data: "Data",
  review: "Review",
  document: "Document",
  view: "View",
  tavo: "TAVO",
  scientific: "Scientific",
};

/** The tool groups the slash menu lists before anything is typed, in their order. */
export const toolGroupLabels = {
  text: "Text",
  headings: "Headings",
  lists: "Lists",
  structure: "Structure",
  callouts: "Callouts",
  code: "Code",
  media: "Media",
  file: "File",
  table: "Table",
  chart: "Chart",
  math: "Math & Science",
  ai: "AI",
  privacy: "Privacy",
} as const;

export const slashMenuTexts = {
  label: "Insert and format",
  browseAll: "Browse all tools",
  browseAllHint: "Alt+A",
} as const;

export const mentionMenuTexts = {
  label: "Invoke",
} as const;

export const advancedToolbarTexts = {
  label: "Advanced Toolbar",
  noDocument: "Open a document to use these tools.",
} as const;

/** How shortcut modifiers are drawn: words joined by "+", or macOS symbols joined directly. */
export const shortcutKeyNames = {
  words: { Mod: "Ctrl", Ctrl: "Ctrl", Alt: "Alt", Shift: "Shift", Meta: "Meta" },
  symbols: { Mod: "⌘", Ctrl: "⌃", Alt: "⌥", Shift: "⇧", Meta: "⌘" },
} as const;
