// Texts of the writing surface's frame and views, kept in one place so code and tests share them.
// The options menu's labels begin with a blank: each item draws its icon first, and the blank
// separates the icon from the words.

export const blockTexts = {
  expand: "Expand block",
  collapse: "Collapse block",
  copy: "Copy block",
  options: "Block options",
  editSource: " Edit source",
  copyMarkdown: " Copy as Markdown",
  deleteBlock: " Delete block",
  openInDesktop: "Open this block in TAVO Desktop.",
  rendering: "Drawing block…",
} as const;

/** The header's name for a block whose renderer gives none. */
export const blockKindLabels = {
  math: "Math",
  chart: "Chart",
  toc: "Table of Contents",
  wisp: "Wisp",
  quarry: "Quarry",
  canvas: "Canvas",
  code: "Code",
  table: "Table",
  callout: "Callout",
  media: "Media",
} as const;

export const viewTexts = {
  continuous: "Continuous",
  page: "Page",
  reading: "Reading",
  source: "Source",
  pageBreaksPausedLong:
    "Page breaks are paused for this long document. Your writing remains editable.",
  pageBreaksPausedTall:
    "Page breaks are paused because a paragraph or block is taller than a page. Your writing remains editable.",
  longDocumentSource:
    "This long document is shown as source. Edit or Source returns to the writing surface.",
  pageBreak: "Page break",
} as const;
