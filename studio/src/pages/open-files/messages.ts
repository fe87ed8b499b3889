// The texts of opening files handed to the program: the question about a file outside every
// Vault, the files that could not be opened, and the read-only view.

export const openFilesTexts = {
  notInVault: (name: string) => `\u201c${name}\u201d is not in a Vault.`,
  openFolderAsVault: "Open its folder as a Vault",
  openReadOnly: "Open read-only",
  cancel: "Cancel",
  folderLine: (folder: string) => `In ${folder}`,
  refusedTitle: "These files could not be opened",
  refusedTitleOne: "This file could not be opened",
  dismiss: "OK",
} as const;

export const readOnlyTexts = {
  badge: "Read-only",
  close: "Close",
  loading: "Reading the file\u2026",
  notText: "This file is not text, so it cannot be shown here.",
  tooLarge: "This file is too large to show here.",
  readFailed: "The file could not be read.",
} as const;
