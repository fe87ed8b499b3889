// Texts of PDF previews, shared by every place that draws PDF pages (file tabs, board cards).

export const pdfTexts = {
  loading: "Loading PDF…",
  documentFailed: "This PDF could not be displayed. Open its source to inspect it.",
  pageFailed: (page: number) => `Page ${page} could not be displayed.`,
  pageLabel: (page: number, count: number) => `Page ${page} of ${count}`,
} as const;
