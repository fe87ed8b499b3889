// Texts of the insertion dialog for images and files, kept in one place so code and tests share
// them.

export const insertionTexts = {
  imageTitle: "Insert image",
  fileTitle: "Insert file",
  target: "Where it points",
  description: "Description",
  label: "Link text",
  labelHint: "Leave empty to show where it points.",
  insert: "Insert",
  cancel: "Cancel",
  emptyTarget: "Enter where this should point.",
  rejectedTarget: (reason: string) => `${reason}.`,
  missingDescription: "Describe the image for readers who cannot see it.",
  absoluteTarget:
    "An absolute path only resolves on this machine. It will need relinking when Vault arrives.",
} as const;
