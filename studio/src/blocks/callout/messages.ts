// Texts of callout blocks, kept in one place so code and tests share them.

export const calloutTexts = {
  emptyQuote: "An empty blockquote is not a callout",
  noMarker: "This blockquote carries no [!type] marker",
  editText: "Edit callout text",
} as const;

/** The warning for a callout token TAVO does not know. */
export function unknownCalloutTypeWarning(token: string): string {
  return `TAVO does not know the callout type "${token}". It is kept exactly as written and shown as a note.`;
}

export { calloutTypes, type CalloutType } from "../../editor/scan/callout-types";
