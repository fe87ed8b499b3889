// Texts of the block definitions, kept in one place so code and tests share them.

export const definitionTexts = {
  tooLarge: "This block is too large to edit as a structured block. Its text is kept as written.",
} as const;
