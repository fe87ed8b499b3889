// How a file tab previews a Vault file, chosen by the file's extension, and reading the file for
// it. Reading answers what the tab shows as a value: the bytes, or why there is nothing to show.

import { maxPreviewBase64 } from "../../editor/surface/media-host";
import type { PreviewBytes } from "../../vault/preview-bytes";
import { fileExtension, lookUpExtension } from "../../vault/file-extension";

export type PreviewKind = "pdf" | "image" | "video" | "audio" | "text" | "none";

export interface PreviewType {
  readonly kind: PreviewKind;
  /** The media type the bytes are shown with; empty for text and for files not previewed. */
  readonly mediaType: string;
}

const mediaTypes: Readonly<Record<string, PreviewType>> = {
  pdf: { kind: "pdf", mediaType: "application/pdf" },
  png: { kind: "image", mediaType: "image/png" },
  jpg: { kind: "image", mediaType: "image/jpeg" },
  jpeg: { kind: "image", mediaType: "image/jpeg" },
  gif: { kind: "image", mediaType: "image/gif" },
  webp: { kind: "image", mediaType: "image/webp" },
  avif: { kind: "image", mediaType: "image/avif" },
  // Shown through an image element, where an SVG file's scripts and links never run.
  svg: { kind: "image", mediaType: "image/svg+xml" },
  mp4: { kind: "video", mediaType: "video/mp4" },
  mov: { kind: "video", mediaType: "video/quicktime" },
  webm: { kind: "video", mediaType: "video/webm" },
  mp3: { kind: "audio", mediaType: "audio/mpeg" },
  wav: { kind: "audio", mediaType: "audio/wav" },
};

const textExtensions = new Set([
  "txt",
  "csv",
  "json",
  "yaml",
  "yml",
  "log",
  "css",
  "js",
  "ts",
  "xml",
]);

const notPreviewed: PreviewType = { kind: "none", mediaType: "" };

export function previewTypeOf(path: string): PreviewType {
  const extension = fileExtension(path);
  if (textExtensions.has(extension)) return { kind: "text", mediaType: "" };
  return lookUpExtension(mediaTypes, extension) ?? notPreviewed;
}

/** The length of the Base64 text of `byteCount` bytes. */
export function base64Length(byteCount: number): number {
  return Math.ceil(byteCount / 3) * 4;
}

export type PreviewLoad =
  | { readonly status: "ready"; readonly type: PreviewType; readonly bytes: Uint8Array }
  | { readonly status: "not-previewed" }
  | { readonly status: "too-large" }
  | { readonly status: "unreadable" };

/** Reads `path` for its preview; a file that is not previewed is never read. */
export async function loadPreview(
  path: string,
  readBytes: (path: string) => Promise<PreviewBytes>,
): Promise<PreviewLoad> {
  const type = previewTypeOf(path);
  if (type.kind === "none") return { status: "not-previewed" };
  let bytes: PreviewBytes;
  try {
    bytes = await readBytes(path);
  } catch {
    return { status: "unreadable" };
  }
  if (bytes === "too-large") return { status: "too-large" };
  if (bytes === null) return { status: "unreadable" };
  if (base64Length(bytes.length) > maxPreviewBase64) return { status: "too-large" };
  return { status: "ready", type, bytes };
}

/** A text file's characters; bytes that are not UTF-8 show as replacement characters. */
export function previewText(bytes: Uint8Array): string {
  return new TextDecoder("utf-8", { fatal: false, ignoreBOM: false }).decode(bytes);
}
