// Web addresses a link card may hold: http and https only, no credentials, and never this
// machine (a page on it could reach services that only expect local callers). YouTube videos get
// the privacy-enhanced embed address.

export type AddressCheck = { readonly ok: true; readonly url: URL } | { readonly ok: false };

function isLoopbackV4(host: string): boolean {
  return /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(host) || host === "0.0.0.0";
}

function isLocalHost(hostname: string, ownHosts: readonly string[]): boolean {
  const host = hostname.toLowerCase().replace(/\.$/, "");
  if (host === "localhost" || host.endsWith(".localhost")) return true;
  if (ownHosts.some((own) => own !== "" && own.toLowerCase() === host)) return true;
  if (isLoopbackV4(host)) return true;
  if (host.startsWith("[")) {
    const inner = host.slice(1, -1);
    if (inner === "::1" || inner === "::" || inner === "0:0:0:0:0:0:0:1") return true;
    // An IPv4 loopback written as an IPv6 mapped address.
    const mapped = /^::ffff:(.+)$/.exec(inner)?.[1];
    if (mapped !== undefined) {
      if (isLoopbackV4(mapped)) return true;
      const high = /^([0-9a-f]{1,4}):[0-9a-f]{1,4}$/.exec(mapped)?.[1];
      if (high !== undefined && (parseInt(high, 16) >> 8 === 127 || parseInt(high, 16) === 0))
        return true;
    }
  }
  return false;
}

/** `ownHosts`: the host names the Studio itself is served from. */
export function checkWebAddress(text: string, ownHosts: readonly string[] = []): AddressCheck {
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    return { ok: false };
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return { ok: false };
  if (url.username !== "" || url.password !== "") return { ok: false };
  if (url.hostname === "" || isLocalHost(url.hostname, ownHosts)) return { ok: false };
  return { ok: true, url };
}

/** The address in dropped data: the first non-comment line of a URI list, else the plain text. */
export function droppedAddress(uriList: string, plain: string): string {
  const line = uriList
    .split(/\r?\n/)
    .map((l) => l.trim())
    .find((l) => l !== "" && !l.startsWith("#"));
  return line ?? plain.trim();
}

export interface YouTubeVideo {
  readonly id: string;
  readonly start: number | null;
}

const videoId = /^[A-Za-z0-9_-]{11}$/;

function startSeconds(url: URL): number | null {
  const raw = url.searchParams.get("t") ?? url.searchParams.get("start");
  if (raw === null) return null;
  const match = /^(\d+)s?$/.exec(raw);
  return match === null ? null : Number(match[1]);
}

export function youTubeVideo(url: URL): YouTubeVideo | null {
  const host = url.hostname.toLowerCase().replace(/^(www\.|m\.|music\.)/, "");
  let id: string | undefined;
  if (host === "youtu.be") id = url.pathname.split("/")[1];
  else if (host === "youtube.com" || host === "youtube-nocookie.com") {
    const parts = url.pathname.split("/").filter((p) => p !== "");
    if (parts[0] === "watch") id = url.searchParams.get("v") ?? undefined;
    else if (parts[0] === "embed" || parts[0] === "shorts" || parts[0] === "live") id = parts[1];
  }
  if (id === undefined || !videoId.test(id)) return null;
  return { id, start: startSeconds(url) };
}

export function youTubeEmbedAddress(video: YouTubeVideo): string {
  const query = new URLSearchParams();
  if (video.start !== null) query.set("start", String(video.start));
  query.set("rel", "0");
  return `https://www.youtube-nocookie.com/embed/${video.id}?${query.toString()}`;
}

const nonArticle =
  /^(special|talk|user|wikipedia|file|template|help|category|portal|draft|module|mediawiki)( talk)?:/i;

/** "<article title>" of an encyclopaedia article on Wikipedia, else null. */
export function wikipediaTitle(url: URL): string | null {
  if (!/(^|\.)wikipedia\.org$/i.test(url.hostname)) return null;
  const match = /^\/wiki\/(.+)$/.exec(url.pathname);
  if (match === null) return null;
  let title: string;
  try {
    title = decodeURIComponent(match[1]!);
  } catch {
    return null;
  }
  title = title.replace(/_/g, " ").trim();
  return title === "" || nonArticle.test(title) ? null : title;
}
