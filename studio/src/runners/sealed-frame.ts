// A sealed frame: an opaque-origin frame (sandbox "allow-scripts" only) whose whole document is
// written here. Its scripts come from the Studio's own assets and are placed before the frame's
// own content policy, because once that policy is in force no script from the Studio's origin
// may load; everything after it runs under the frame's narrower rules. The frame's messages
// arrive with origin "null", so the only proof of who sent one is its window and its token.

export interface SealedScript {
  /** An address of the Studio's own assets. */
  readonly src: string;
  /** data-* attributes of the script element (names without the prefix). */
  readonly data?: Readonly<Record<string, string>>;
}

export interface SealedFrameDocument {
  readonly nonce: string;
  readonly policy: string;
  readonly scripts: readonly SealedScript[];
}

/** A fresh token of 32 hexadecimal digits: a random UUID without its hyphens. */
export function newFrameToken(): string {
  return crypto.randomUUID().replaceAll("-", "");
}

function escapeAttribute(value: string): string {
  return value
    .replaceAll("&", "&amp;")
    .replaceAll('"', "&quot;")
    .replaceAll("<", "&lt;")
    .replaceAll(">", "&gt;");
}

/** The frame's whole document: the nonced scripts, then the policy, then an empty body. */
export function sealedFrameHtml(document: SealedFrameDocument): string {
  const nonce = escapeAttribute(document.nonce);
  const scripts = document.scripts.map((script) => {
    const data = Object.entries(script.data ?? {})
      .map(([name, value]) => ` data-${name}="${escapeAttribute(value)}"`)
      .join("");
    return `<script nonce="${nonce}" src="${escapeAttribute(script.src)}"${data}></script>`;
  });
  return [
    "<!doctype html><html><head>",
    ...scripts,
    `<meta http-equiv="Content-Security-Policy" content="${escapeAttribute(document.policy)}">`,
    "</head><body></body></html>",
  ].join("");
}

/** An absolute address for an asset, so the frame (whose base is about:srcdoc) finds it. */
export function absoluteAssetUrl(url: string): string {
  return new URL(url, document.baseURI).href;
}

export interface SealedFrameOptions {
  readonly html: string;
  readonly width: number;
  readonly height: number;
}

/**
 * Adds a sealed frame far off screen: out of the accessibility tree, unfocusable, inert and
 * without pointer events. The caller removes it.
 */
export function addSealedFrame(options: SealedFrameOptions): HTMLIFrameElement {
  const frame = document.createElement("iframe");
  frame.setAttribute("sandbox", "allow-scripts");
  frame.setAttribute("aria-hidden", "true");
  frame.setAttribute("tabindex", "-1");
  frame.setAttribute("referrerpolicy", "no-referrer");
  frame.setAttribute("inert", "");
  frame.className = "sealed-frame";
  Object.assign(frame.style, {
    position: "fixed",
    left: "-20000px",
    top: "0",
    width: `${options.width}px`,
    height: `${options.height}px`,
    border: "0",
    pointerEvents: "none",
    visibility: "visible",
  });
  frame.srcdoc = options.html;
  document.body.append(frame);
  return frame;
}

/**
 * Listens for messages from this frame's window that carry this token; everything else is
 * ignored. Returns the function that stops listening.
 */
export function listenToFrame(
  frame: HTMLIFrameElement,
  token: string,
  onMessage: (data: Record<string, unknown>) => void,
): () => void {
  const listener = (event: MessageEvent) => {
    if (event.source === null || event.source !== frame.contentWindow) return;
    const data: unknown = event.data;
    if (typeof data !== "object" || data === null || Array.isArray(data)) return;
    if ((data as Record<string, unknown>).token !== token) return;
    onMessage(data as Record<string, unknown>);
  };
  window.addEventListener("message", listener);
  return () => window.removeEventListener("message", listener);
}
