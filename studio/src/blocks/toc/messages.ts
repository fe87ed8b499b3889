// Texts of the table of contents block, kept in one place so code and tests share them.

export const tocTexts = {
  title: "Table of Contents",
  empty: "Add headings to build your table of contents.",
} as const;
