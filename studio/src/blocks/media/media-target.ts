// What a media paragraph points at: a single image "![alt](target "title")" or a single link
// "[label](target)". Only the paragraph's own text is read.

import { linkTargetExtension } from "../../vault/file-extension";

export type MediaForm = "image" | "video" | "audio" | "document";

export interface MediaTarget {
  readonly isImage: boolean;
  /** The image's description or the link's label. */
  readonly text: string;
  readonly target: string;
  readonly form: MediaForm;
  /** The file name the card shows. */
  readonly name: string;
}

const pattern =
  /^(!?)\[((?:\\.|[^\]\\])*)\]\(\s*(<(?:\\.|[^>\\])*>|(?:\\.|[^\s()\\]|\((?:\\.|[^\s()\\])*\))+)(?:\s+(?:"[^"]*"|'[^']*'|\([^)]*\)))?\s*\)$/;

const videoExtensions = new Set(["mp4", "webm", "mov"]);
const audioExtensions = new Set(["mp3", "m4a", "wav", "ogg"]);

function unescape(text: string): string {
  return text.replace(/\\([\\`*_{}[\]()#+\-.!<>|"'])/g, "$1");
}

function fileName(target: string): string {
  const path = target.replace(/[?#].*$/, "");
  const name = path.slice(path.lastIndexOf("/") + 1) || path;
  try {
    return decodeURIComponent(name);
  } catch {
    return name;
  }
}

export function mediaTarget(source: string): MediaTarget | null {
  const match = pattern.exec(source.trim());
  if (match === null) return null;
  const [, bang = "", text = "", rawTarget = ""] = match;
  const target = unescape(
    rawTarget.startsWith("<") && rawTarget.endsWith(">") ? rawTarget.slice(1, -1) : rawTarget,
  );
  const extension = linkTargetExtension(target);
  const form: MediaForm = videoExtensions.has(extension)
    ? "video"
    : audioExtensions.has(extension)
      ? "audio"
      : bang === "!"
        ? "image"
        : "document";
  return { isImage: bang === "!", text: unescape(text), target, form, name: fileName(target) };
}

/** True for targets on the web, which are never fetched without the writer asking. */
export function isWebTarget(target: string): boolean {
  return /^https?:\/\//i.test(target);
}

/** The alt text as Markdown writes it: brackets and backslashes escaped, one line. */
function escapeAltText(text: string): string {
  return text.replace(/\r\n|[\r\n]/g, " ").replace(/[\\[\]]/g, (c) => `\\${c}`);
}

/**
 * The paragraph `source` with the image's alt text replaced by `text`, everything else kept as
 * written; null when the paragraph is not a single image.
 */
export function withAltText(source: string, text: string): string | null {
  const trimmed = source.trim();
  const match = pattern.exec(trimmed);
  if (match === null || match[1] !== "!") return null;
  const start = source.indexOf(trimmed);
  const rawText = match[2] ?? "";
  return (
    source.slice(0, start) +
    "![" +
    escapeAltText(text) +
    trimmed.slice(2 + rawText.length) +
    source.slice(start + trimmed.length)
  );
}
