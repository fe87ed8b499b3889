// What a media paragraph points at: a single image "![alt](target "title")" or a single link
// "[label](target)". Only the paragraph's own text is read.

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

export function extensionOf(target: string): string {
  const path = target.replace(/[?#].*$/, "");
  const dot = path.lastIndexOf(".");
  return dot < 0 || path.lastIndexOf("/") > dot ? "" : path.slice(dot + 1).toLowerCase();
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
  const extension = extensionOf(target);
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
