// Texts of Private writing, kept in one place so code and tests share them.

export const privateTexts = {
  title: "Private from TAVO Intelligence",
  boundaryPreserved:
    "Private boundary preserved. Use the Private controls to remove it before editing across it.",
  clipboardUnavailable:
    "The clipboard is unavailable. Your Private writing has not been copied or cut.",
} as const;

/** How Private writing is stored in the text: HTML comments a Markdown reader does not show. */
export const privacyMarkers = {
  start: "<!--tavo:private:v1:start-->",
  end: "<!--tavo:private:v1:end-->",
  document: "<!--tavo:private:v1:document-->",
} as const;

/** Every privacy comment begins so; one that is none of the three markers is malformed. */
export const privacyCommentPrefix = "<!--tavo:private";
