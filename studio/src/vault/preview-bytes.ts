// The limit every preview of a Vault file keeps to (a file tab, a board card, a media block): a
// file is refused by its size before any of it is read, so one huge file on a board cannot fill
// the page's memory.

/** The most bytes a preview reads: what 40,000,000 characters of Base64 text hold. */
export const maxPreviewBytes = 30000000;

/** A preview's read: the bytes, "too-large" for a file over the limit, or null when unreadable. */
export type PreviewBytes = Uint8Array | "too-large" | null;

/** The sentence every preview shows for a file over the limit. */
export const previewTooLarge = "This file is too large to preview here. Open it in its app.";
