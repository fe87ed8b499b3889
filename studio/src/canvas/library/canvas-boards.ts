// The boards of the open Vault for the Canvas destination: every openable ".canvas" entry of the
// scan, newest first.

import type { LibraryEntry } from "../../pages/library-entries";
import { cardTitle } from "../model/cards";
import type { CanvasNode } from "../model/types";

export function boardEntries(entries: readonly LibraryEntry[]): LibraryEntry[] {
  return entries
    .filter((entry) => entry.openable && entry.kind === "canvas")
    .sort((a, b) => b.modifiedAt - a.modifiedAt || a.path.localeCompare(b.path));
}

/** The cards of a board whose title or text holds every word of the query. */
export function matchingCards(cards: readonly CanvasNode[], query: string): CanvasNode[] {
  const words = query
    .toLowerCase()
    .split(/\s+/)
    .filter((w) => w !== "");
  if (words.length === 0) return [...cards];
  return cards.filter((card) => {
    const haystack = [cardTitle(card), card.text, card.file, card.url, card.label]
      .filter((part) => part !== undefined)
      .join(" ")
      .toLowerCase();
    return words.every((word) => haystack.includes(word));
  });
}
