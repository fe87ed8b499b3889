// Texts of the selection toolbar, kept in one place so code and tests share them.

export const selectionToolbarTexts = {
  label: "Selected text actions",
  bold: "Bold",
  italic: "Italic",
  link: "Link",
  private: "Private",
  ask: "Ask",
  askPrivate: "Open assistance. Private content stays excluded.",
  askWithoutText: "Open assistance without attaching document text",
  askWithSelection: "Ask Wisp about the selected text",
} as const;
