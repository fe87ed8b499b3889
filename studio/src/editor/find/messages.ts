// Texts of the find dialog, kept in one place so code and tests share them.

export const findTexts = {
  title: "Find in document",
  field: "Text to find",
  next: "Find next",
  close: "Close find",
  matched: "Match selected in document",
  noMatch: "No match",
} as const;
