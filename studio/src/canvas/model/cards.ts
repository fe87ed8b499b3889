// What a card is and says: its family (from a file card's extension), its title, and the sizes
// and places of new cards.

import { cardTexts } from "../messages";
import { wikipediaTitle } from "./addresses";
import type { CanvasNode } from "./types";
import { fileExtension, lookUpExtension } from "../../vault/file-extension";

export type CardFamily = "document" | "canvas" | "pdf" | "image" | "file";

const families: Record<string, CardFamily> = {
  md: "document",
  markdown: "document",
  txt: "document",
  canvas: "canvas",
  pdf: "pdf",
  png: "image",
  jpg: "image",
  jpeg: "image",
  webp: "image",
  gif: "image",
  avif: "image",
  svg: "image",
  bmp: "image",
};

export function cardFamily(path: string): CardFamily {
  return lookUpExtension(families, fileExtension(path)) ?? "file";
}

const maxTitleLength = 100;

function noteTitle(text: string): string {
  for (const raw of text.split(/\r?\n/)) {
    const line = raw
      .trim()
      .replace(/^#{1,6}\s+/, "")
      .replace(/^[-*+]\s+\[[ xX]\]\s*/, "")
      .trim();
    if (line !== "") return line.length > maxTitleLength ? line.slice(0, maxTitleLength) : line;
  }
  return cardTexts.untitledNote;
}

export function cardTitle(node: CanvasNode): string {
  switch (node.type) {
    case "text":
      return noteTitle(node.text ?? "");
    case "file": {
      const path = node.file ?? "";
      return path.slice(path.lastIndexOf("/") + 1);
    }
    case "group":
      return node.label ?? cardTexts.group;
    case "foreign":
      return cardTexts.foreignTitle(node.foreignType ?? "");
    case "link": {
      try {
        const url = new URL(node.url ?? "");
        const article = wikipediaTitle(url);
        return article !== null ? cardTexts.wikipedia(article) : url.hostname;
      } catch {
        return node.url ?? "";
      }
    }
  }
}

export const noteSize = { width: 260, height: 92 } as const;
export const checklistSize = { width: 260, height: 140 } as const;
export const checklistText = "- [ ] ";
export const fileCardWidth = 360;
export const fileCardHeights = { image: 240, canvas: 280, other: 400 } as const;
export const linkSize = { width: 400, height: 480 } as const;
export const videoSize = { width: 480, height: 270 } as const;
export const minimumSizes = {
  note: { width: 140, height: 72 },
  other: { width: 160, height: 100 },
  imageWidth: 80,
  imageHeight: 48,
} as const;

export function fileCardSize(path: string): { width: number; height: number } {
  const family = cardFamily(path);
  const height =
    family === "image"
      ? fileCardHeights.image
      : family === "canvas"
        ? fileCardHeights.canvas
        : fileCardHeights.other;
  return { width: fileCardWidth, height };
}

/** The height of an image card once the image's own size is known. */
export function imageCardHeight(naturalWidth: number, naturalHeight: number): number {
  if (naturalWidth <= 0 || naturalHeight <= 0) return fileCardHeights.image;
  return Math.max(
    minimumSizes.imageHeight,
    Math.round((fileCardWidth * naturalHeight) / naturalWidth),
  );
}

/**
 * The path of a file card: relative to the Vault, "/"-separated, without "." or ".." segments
 * and without a URL scheme.
 */
export function isCardPath(path: string): boolean {
  if (path === "" || path.includes("\\") || path.startsWith("/")) return false;
  if (/^[a-zA-Z][a-zA-Z0-9+.-]*:/.test(path)) return false;
  return path.split("/").every((segment) => segment !== "" && segment !== "." && segment !== "..");
}

export interface SearchItem {
  readonly name: string;
  readonly path: string;
  readonly modifiedAt: number;
}

/** Every word of the query in "<name> <path>", newest first, then by name. */
export function searchItems<T extends SearchItem>(items: readonly T[], query: string): T[] {
  const words = query
    .toLowerCase()
    .split(/\s+/)
    .filter((w) => w !== "");
  return items
    .filter((item) => {
      const haystack = `${item.name} ${item.path}`.toLowerCase();
      return words.every((word) => haystack.includes(word));
    })
    .sort((a, b) => b.modifiedAt - a.modifiedAt || a.name.localeCompare(b.name));
}

/** A search result's name as shown: documents without ".md". */
export function shownName(name: string): string {
  return name.replace(/\.md$/i, "");
}
