// Texts of media blocks, kept in one place so code and tests share them.

import { previewTooLarge } from "../../vault/preview-bytes";

export const mediaTexts = {
  openVault: "Open a Vault to view this media",
  unavailable: "Preview unavailable",
  tooLarge: previewTooLarge,
  clickToLoad: "Click to load this image",
  loading: "Loading preview…",
  title: "Media",
  fullScreen: (name: string) => `Open ${name} in full screen`,
  download: "Download file",
  open: "Open file",
  actions: "Media actions",
  details: "Media details",
  altText: "Alt text",
  altHint: "Describe the image for readers who cannot see it.",
} as const;
