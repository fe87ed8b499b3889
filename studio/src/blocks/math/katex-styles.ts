// The math engine's style sheet, installed once when the engine first loads. Its font faces are
// rewritten to name only the woff2 files the Studio carries among its assets; the sheet's other
// formats are never emitted, and the web view reads woff2.

import katexCss from "katex/dist/katex.min.css?raw";

const fontUrls: Record<string, string> = import.meta.glob(
  "../../../node_modules/katex/dist/fonts/*.woff2",
  { query: "?url", import: "default", eager: true },
);

const fontFace = /@font-face\{[^}]*\}/g;
const woff2Name = /url\(fonts\/([\w-]+\.woff2)\)/;

function fileName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}

const urlByName = new Map(Object.entries(fontUrls).map(([path, url]) => [fileName(path), url]));

/** The sheet with each font face pointing at the Studio's own copy of its woff2 file. */
export function katexStyleSheet(
  css: string = katexCss,
  fonts: ReadonlyMap<string, string> = urlByName,
): string {
  return css.replace(fontFace, (rule) => {
    const name = woff2Name.exec(rule)?.[1];
    const url = name === undefined ? undefined : fonts.get(name);
    if (url === undefined) return "";
    return rule.replace(/src:[^;}]*/, `src:url(${JSON.stringify(url)}) format("woff2")`);
  });
}

/** The folder the engine's font files are served from, as an absolute address. */
export function katexFontsFolder(): string | null {
  const any = urlByName.values().next();
  if (any.done === true) return null;
  return new URL(".", new URL(any.value, document.baseURI)).href;
}

let installed = false;

export function installKatexStyles(): void {
  if (installed || typeof document === "undefined") return;
  installed = true;
  const style = document.createElement("style");
  style.dataset.engine = "katex";
  style.textContent = katexStyleSheet();
  document.head.append(style);
}
