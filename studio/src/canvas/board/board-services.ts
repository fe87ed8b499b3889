// What a board's editor may use of the Studio: the Vault's items for the insert dialogs, reading
// an item for a card preview, opening a document or a web address, and how web pages may be
// shown. The editor sees only this, so it never reaches the Vault client or the shell itself.

import type { LibraryEntry } from "../../pages/library-entries";
import type { PreviewBytes } from "../../vault/preview-bytes";

export type EmbeddingPolicy = "isolated-frame" | "external-only";

export interface BoardServices {
  /** Whether a Vault is open, so previews can say why they show nothing. */
  vaultOpen(): boolean;
  /** The Vault's items for searching, or null when the Vault cannot be searched now. */
  items(): readonly LibraryEntry[] | null;
  /** A file's bytes, "too-large" for one over the preview limit (never read), or null. */
  readBytes(path: string): Promise<PreviewBytes>;
  /** A document or board's text; rejects when it cannot be read. */
  readText(path: string): Promise<string>;
  openEntry(path: string): void;
  /** Opens the address in the default browser; the failure text, or null when it opened. */
  openExternal(url: string): Promise<string | null>;
  embedding(): EmbeddingPolicy;
  /** Host names the Studio itself is served from: never a web card. */
  readonly ownHosts: readonly string[];
}

/** The embedding policy from what `platform_info` reports (null outside the desktop shell). */
export function embeddingPolicyFor(os: string | null): EmbeddingPolicy {
  if (os === null) return "isolated-frame";
  return os === "macos" || os === "windows" ? "isolated-frame" : "external-only";
}
