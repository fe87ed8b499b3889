// Bold, italic and link: the selection wrapped in "**", "*" or "[…]()". Emphasis toggles, so a
// second Bold on the same selection gives back the text as it was. "***" counts as both.

import { EditorSelection, type EditorState, type TransactionSpec } from "@codemirror/state";
import { enclosingNode } from "./syntax-context";

export type EmphasisMarker = "**" | "*";

const nodeNames: Record<EmphasisMarker, string> = { "**": "StrongEmphasis", "*": "Emphasis" };

function starsBefore(state: EditorState, pos: number): number {
  const text = state.doc.sliceString(Math.max(0, pos - 3), pos);
  return text.length - text.replace(/\*+$/, "").length;
}

function starsAfter(state: EditorState, pos: number): number {
  const text = state.doc.sliceString(pos, Math.min(state.doc.length, pos + 3));
  return text.length - text.replace(/^\*+/, "").length;
}

/** Whether a run of `count` stars on each side carries this marker ("***" carries both). */
function carries(marker: EmphasisMarker, count: number): boolean {
  return marker === "**" ? count >= 2 : count % 2 === 1;
}

function leadingStars(text: string): number {
  return Math.min(3, text.length - text.replace(/^\*+/, "").length);
}

function trailingStars(text: string): number {
  return Math.min(3, text.length - text.replace(/\*+$/, "").length);
}

/** How a non-empty range already carries the marker: around it, inside it, or not at all. */
function wrapping(
  state: EditorState,
  from: number,
  to: number,
  marker: EmphasisMarker,
): "outside" | "inside" | null {
  if (carries(marker, Math.min(starsBefore(state, from), starsAfter(state, to)))) return "outside";
  const text = state.doc.sliceString(from, to);
  const edge = Math.min(leadingStars(text), trailingStars(text));
  if (text.length > 2 * marker.length && carries(marker, edge)) return "inside";
  return null;
}

export function emphasisActive(state: EditorState, marker: EmphasisMarker): boolean {
  const { from, to } = state.selection.main;
  if (from !== to && wrapping(state, from, to, marker) !== null) return true;
  return enclosingNode(state, from, to, nodeNames[marker]) !== null;
}

export function toggleEmphasis(state: EditorState, marker: EmphasisMarker): TransactionSpec {
  const size = marker.length;
  return state.changeByRange((range) => {
    if (range.empty) {
      const node = enclosingNode(state, range.from, range.to, nodeNames[marker]);
      if (node !== null) {
        const changes = [
          { from: node.from, to: node.from + size },
          { from: node.to - size, to: node.to },
        ];
        const at = Math.min(Math.max(range.from, node.from + size), node.to - size) - size;
        return { changes, range: EditorSelection.cursor(at) };
      }
      const word = state.wordAt(range.from);
      if (word !== null && word.from < range.from && range.from < word.to) {
        const changes = [
          { from: word.from, insert: marker },
          { from: word.to, insert: marker },
        ];
        return { changes, range: EditorSelection.cursor(range.from + size) };
      }
      return {
        changes: { from: range.from, insert: marker + marker },
        range: EditorSelection.cursor(range.from + size),
      };
    }
    const text = state.doc.sliceString(range.from, range.to);
    // Emphasis cannot start or end on a blank, so the blanks at the edges stay outside.
    const from = range.from + (text.length - text.trimStart().length);
    const to = range.to - (text.length - text.trimEnd().length);
    if (from >= to) return { range };
    const found = wrapping(state, from, to, marker);
    if (found === "outside") {
      const changes = [
        { from: from - size, to: from },
        { from: to, to: to + size },
      ];
      return { changes, range: EditorSelection.range(from - size, to - size) };
    }
    if (found === "inside") {
      const changes = [
        { from, to: from + size },
        { from: to - size, to },
      ];
      return { changes, range: EditorSelection.range(from, to - 2 * size) };
    }
    const changes = [
      { from, insert: marker },
      { from: to, insert: marker },
    ];
    return { changes, range: EditorSelection.range(from + size, to + size) };
  });
}

/**
 * Links the selection as "[selection]()" with the caret between the parentheses, or, at a link,
 * selects its target for editing.
 */
export function linkSelection(state: EditorState): TransactionSpec {
  return state.changeByRange((range) => {
    if (range.empty) {
      const link = enclosingNode(state, range.from, range.to, "Link");
      if (link !== null) {
        const url = link.getChild("URL");
        if (url !== null) return { range: EditorSelection.range(url.from, url.to) };
        const marks = link.getChildren("LinkMark");
        const open = marks.find((mark) => state.doc.sliceString(mark.from, mark.to) === "(");
        if (open !== undefined) return { range: EditorSelection.cursor(open.to) };
        return { range };
      }
      return {
        changes: { from: range.from, insert: "[]()" },
        range: EditorSelection.cursor(range.from + 1),
      };
    }
    const changes = [
      { from: range.from, insert: "[" },
      { from: range.to, insert: "]()" },
    ];
    return { changes, range: EditorSelection.cursor(range.to + 3) };
  });
}
