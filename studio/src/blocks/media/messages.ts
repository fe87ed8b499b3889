// Texts of media blocks, kept in one place so code and tests share them.

export const mediaTexts = {
  openVault: "Open a Vault to view this media",
  unavailable: "Preview unavailable",
  clickToLoad: "Click to load this image",
  loading: "Loading preview…",
  title: "Media",
} as const;
