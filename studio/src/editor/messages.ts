// Texts of the editor, kept in one place so code and tests share them.

export const editorTexts = {
  label: "Document text",
} as const;
