// Texts of link checking and reference diagnostics, kept in one place so code and tests share them.

export const linkTargetTexts = {
  empty: "This link has no target",
  absolute: "An absolute path only works on this machine",
  protocolRelative: "Protocol-relative links are not portable",
  notOpened: (scheme: string) => `TAVO does not open ${scheme}: targets`,
  unsupported: (scheme: string) => `Unsupported link scheme ${scheme}:`,
} as const;

export const referenceTexts = {
  rejected: (reason: string) => `${reason}. The text is kept exactly as written.`,
  absolute:
    "An absolute path only resolves on this machine. A relative reference travels with the document.",
  empty: "This reference has no target yet.",
  imageWithoutDescription:
    "This image has no description. Readers using a screen reader will hear nothing in its place.",
  checkFailed: "TAVO reference diagnostics failed; editing is unaffected",
  panelLabel: "References",
  line: (line: number) => `Line ${line}`,
} as const;
