// Media resolution for a document's surface: a target written in the document is resolved
// against the document's folder, checked as a Vault path, read through the Vault client and
// handed back as a temporary object address the block releases when it goes.

import { referenceRejected, resolveReference } from "../../vault/relative-path";
import { entryTexts } from "../../vault/messages";
import type { PreviewBytes } from "../../vault/preview-bytes";
import type { MediaOpening, MediaResolution } from "./surface-host";
import { fileExtension, lookUpExtension } from "../../vault/file-extension";

/** The file types the surface previews, by extension. */
export const previewMediaTypes: Readonly<Record<string, string>> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  webp: "image/webp",
  gif: "image/gif",
  avif: "image/avif",
  mp4: "video/mp4",
  webm: "video/webm",
  mov: "video/quicktime",
  mp3: "audio/mpeg",
  m4a: "audio/mp4",
  wav: "audio/wav",
  ogg: "audio/ogg",
  pdf: "application/pdf",
};

/** Files whose bytes would take more Base64 text than this are not shown. */
export const maxPreviewBase64 = 40000000;

export { maxPreviewBytes } from "../../vault/preview-bytes";

export interface MediaSource {
  /** The open Vault's file bytes, "too-large" for one over the preview limit, or null. */
  readBytes(path: string): Promise<PreviewBytes>;
  /** The Vault path of the document the surface shows, or null when it has none yet. */
  documentPath(): string | null;
  vaultOpen(): boolean;
}

export interface ObjectUrls {
  create(blob: Blob): string;
  revoke(url: string): void;
}

const pageUrls: ObjectUrls = {
  create: (blob) => URL.createObjectURL(blob),
  revoke: (url) => URL.revokeObjectURL(url),
};

/** The Vault path a target names from the document at `documentPath`, or null. */
export function mediaPath(documentPath: string, target: string): string | null {
  const bare = target.replace(/[?#].*$/, "");
  if (/^[A-Za-z][A-Za-z0-9+.-]*:/.test(bare)) return null;
  const checked = resolveReference(documentPath, bare);
  return checked !== null && checked.ok ? checked.path : null;
}

// The bytes behind each address handed out and not yet released, for blocks that draw a file
// themselves (a PDF's page) rather than through an element that loads the address.
const resolvedBlobs = new Map<string, Blob>();

/** The bytes behind an address this resolver handed out, until it is released. */
export function resolvedMediaBlob(url: string): Blob | null {
  return resolvedBlobs.get(url) ?? null;
}

export function mediaResolver(
  source: MediaSource,
  urls: ObjectUrls = pageUrls,
): (target: string) => Promise<MediaResolution> {
  return async (target) => {
    if (!source.vaultOpen()) return { status: "no-vault" };
    const documentPath = source.documentPath();
    const path = documentPath === null ? null : mediaPath(documentPath, target);
    const mediaType =
      path === null ? undefined : lookUpExtension(previewMediaTypes, fileExtension(path));
    if (path === null || mediaType === undefined) return { status: "unsupported" };
    let bytes: PreviewBytes;
    try {
      bytes = await source.readBytes(path);
    } catch {
      return { status: "failed" };
    }
    if (bytes === "too-large") return { status: "too-large" };
    if (bytes === null) return { status: "failed" };
    if (Math.ceil(bytes.length / 3) * 4 > maxPreviewBase64) return { status: "too-large" };
    const blob = new Blob([bytes as BlobPart], { type: mediaType });
    const url = urls.create(blob);
    resolvedBlobs.set(url, blob);
    let released = false;
    return {
      status: "resolved",
      url,
      mediaType,
      release: () => {
        if (released) return;
        released = true;
        resolvedBlobs.delete(url);
        urls.revoke(url);
      },
    };
  };
}

export interface MediaOpener {
  /** The Vault path of the document the surface shows, or null when it has none yet. */
  documentPath(): string | null;
  /** Opens a Vault file in its default app; a failure's text, or null when it opened. */
  openFile(path: string): Promise<string | null>;
}

/** Opens the Vault file a target names from the document, in the app the system has for it. */
export function mediaOpener(source: MediaOpener): (target: string) => Promise<MediaOpening> {
  return async (target) => {
    const documentPath = source.documentPath();
    const path = documentPath === null ? null : mediaPath(documentPath, target);
    if (path === null) return { ok: false, message: referenceRejected };
    try {
      const failure = await source.openFile(path);
      return failure === null ? { ok: true } : { ok: false, message: failure };
    } catch {
      return { ok: false, message: entryTexts.openFailed };
    }
  };
}
