// Texts of the outline panel, kept in one place so code and tests share them.

export const outlineTexts = {
  label: "Outline",
  noDocument: "The outline of your document appears here once one is open.",
  noHeadings: "This document has no headings yet. Add one to build its outline.",
} as const;
