// The counts the footer shows for the active document: words, size, and tables or links, and
// whether highlighting paused for an oversized block.

import { exceedsBlockBudget } from "../editor/block-budget";
import { footerTexts, tabTexts } from "./messages";

/** Past this many characters only the size is counted; the rest would cost every keystroke. */
export const fullCountLimit = 250000;

export interface DocumentStats {
  readonly words: number | null;
  readonly bytes: number;
  readonly tables: number | null;
  readonly links: number | null;
  readonly highlightingPaused: boolean;
}

const encoder = new TextEncoder();
const wordPattern = /[\p{L}\p{N}]+(?:['’][\p{L}\p{N}]+)*/gu;
const fencePattern = /^ {0,3}(`{3,}|~{3,})/;
const tableDelimiter = /^\s*\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$/;
const urlPattern = /\b(?:https?|ftp|mailto|file):\/?\/?[^\s<>()]+/giu;
const inlineLinkPattern = /(!?)\[([^\]]*)\]\([^)]*\)/g;
const autolinkPattern = /<(?:https?|ftp|mailto):[^>\s]+>/gi;

/** Removes a front-matter block at the very start ("---" up to the next "---" line). */
function withoutFrontMatter(lines: readonly string[]): readonly string[] {
  if (lines[0]?.trimEnd() !== "---") return lines;
  const close = lines.findIndex((line, i) => i > 0 && line.trimEnd() === "---");
  return close > 0 ? lines.slice(close + 1) : lines;
}

/** The lines that hold prose: code fences and indented code left out, comments removed. */
function proseLines(text: string): string[] {
  const uncommented = text.replace(/<!--[\s\S]*?(?:-->|$)/g, "");
  const lines = withoutFrontMatter(uncommented.split(/\r\n?|\n/));
  const prose: string[] = [];
  let fence: string | null = null;
  let previousBlank = true;
  for (const line of lines) {
    const marker = fencePattern.exec(line)?.[1];
    if (fence !== null) {
      if (marker !== undefined && marker[0] === fence[0] && marker.length >= fence.length)
        fence = null;
      continue;
    }
    if (marker !== undefined) {
      fence = marker;
      continue;
    }
    // An indented line after a blank line starts a code block (list items are not indented so).
    if (previousBlank && /^( {4}|\t)/.test(line) && !/^\s*([-*+]|\d+[.)])\s/.test(line)) continue;
    previousBlank = line.trim() === "";
    prose.push(line);
  }
  return prose;
}

function countWords(line: string): number {
  const text = line
    .replace(/`[^`]*`/g, " ")
    .replace(/^\s*(?:>\s*)+\[![^\]]*\][+-]?/, " ")
    .replace(inlineLinkPattern, " $2 ")
    .replace(autolinkPattern, " ")
    .replace(urlPattern, " ");
  return text.match(wordPattern)?.length ?? 0;
}

function countLinks(line: string): number {
  const withoutCode = line.replace(/`[^`]*`/g, " ");
  let links = 0;
  for (const match of withoutCode.matchAll(inlineLinkPattern)) if (match[1] === "") links += 1;
  const rest = withoutCode.replace(inlineLinkPattern, " ");
  links += rest.match(autolinkPattern)?.length ?? 0;
  links += rest.replace(autolinkPattern, " ").match(urlPattern)?.length ?? 0;
  return links;
}

export function documentStats(text: string, highlightingPaused?: boolean): DocumentStats {
  const bytes = encoder.encode(text).length;
  const paused = highlightingPaused ?? exceedsBlockBudget(text.replace(/\r\n?/g, "\n"));
  if (text.length > fullCountLimit) {
    return { words: null, bytes, tables: null, links: null, highlightingPaused: paused };
  }
  const lines = proseLines(text);
  let words = 0;
  let tables = 0;
  let links = 0;
  lines.forEach((line, i) => {
    words += countWords(line);
    links += countLinks(line);
    const previous = lines[i - 1];
    if (tableDelimiter.test(line) && line.includes("-") && previous?.includes("|") === true) {
      if (line.includes("|")) tables += 1;
    }
  });
  return { words, bytes, tables, links, highlightingPaused: paused };
}

export function formatSize(bytes: number): string {
  return bytes < 1024 ? `${bytes} B` : `${(bytes / 1024).toFixed(1)} KB`;
}

/** The footer's items in order; counts that were not made are left out. */
export function footerItems(stats: DocumentStats, edited: boolean): string[] {
  const items: string[] = [edited ? footerTexts.edited : footerTexts.unchanged];
  if (stats.words !== null) items.push(footerTexts.words(stats.words));
  items.push(formatSize(stats.bytes));
  if (stats.tables !== null && stats.links !== null) {
    items.push(
      stats.tables > 0 ? footerTexts.tables(stats.tables) : footerTexts.links(stats.links),
    );
  }
  return items;
}

/** The header's line: the time of the last edit here, else whether anything is unsaved. */
export function lastEditedText(lastEditedAt: number | null, dirty: boolean): string {
  if (lastEditedAt !== null) {
    const at = new Date(lastEditedAt);
    const hh = String(at.getHours()).padStart(2, "0");
    const mm = String(at.getMinutes()).padStart(2, "0");
    return tabTexts.lastEdited(`${hh}:${mm}`);
  }
  return dirty ? tabTexts.unsavedChanges : tabTexts.noEdits;
}
