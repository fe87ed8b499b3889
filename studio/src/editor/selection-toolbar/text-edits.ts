// The plain Markdown the selection's actions write: "**" and "*" emphasis toggled around the
// selected words, and a link as the selected text in square brackets followed by empty
// parentheses, with the caret left between them for the target. Each edit is given as changes to
// the original text and the selection after them (in the changed text's coordinates).

export interface TextChange {
  readonly from: number;
  readonly to: number;
  readonly insert: string;
}

export interface TextEdit {
  readonly changes: readonly TextChange[];
  readonly anchor: number;
  readonly head: number;
}

export type EmphasisMarker = "**" | "*";

function runBefore(text: string, at: number): number {
  let count = 0;
  while (at - count - 1 >= 0 && text.charAt(at - count - 1) === "*") count += 1;
  return count;
}

function runAfter(text: string, at: number): number {
  let count = 0;
  while (at + count < text.length && text.charAt(at + count) === "*") count += 1;
  return count;
}

/** Whether runs of `left` and `right` stars around some words carry the marker. */
function carries(left: number, right: number, marker: EmphasisMarker): boolean {
  if (marker === "**") return left >= 2 && right >= 2;
  // A single star is emphasis only when the runs are odd: "**" alone is strong, "***" is both.
  return left % 2 === 1 && right % 2 === 1;
}

/** Blanks at the edges of a selection stay outside the markers ("**word **" is no emphasis). */
function trimmedRange(text: string, from: number, to: number): [number, number] {
  let start = from;
  let end = to;
  while (start < end && /\s/.test(text.charAt(start))) start += 1;
  while (end > start && /\s/.test(text.charAt(end - 1))) end -= 1;
  return start === end ? [from, to] : [start, end];
}

/** Adds the marker around the selection, or takes it away when the selection already has it. */
export function toggleEmphasis(
  text: string,
  selectionFrom: number,
  selectionTo: number,
  marker: EmphasisMarker,
): TextEdit {
  const [from, to] = trimmedRange(text, selectionFrom, selectionTo);
  const m = marker.length;
  if (carries(runBefore(text, from), runAfter(text, to), marker)) {
    return {
      changes: [
        { from: from - m, to: from, insert: "" },
        { from: to, to: to + m, insert: "" },
      ],
      anchor: from - m,
      head: to - m,
    };
  }
  const selected = text.slice(from, to);
  const inner = selected.length >= 2 * m + 1 ? selected : "";
  if (inner !== "" && carries(runAfter(inner, 0), runBefore(inner, inner.length), marker)) {
    return {
      changes: [
        { from, to: from + m, insert: "" },
        { from: to - m, to, insert: "" },
      ],
      anchor: from,
      head: to - 2 * m,
    };
  }
  return {
    changes: [
      { from, to: from, insert: marker },
      { from: to, to, insert: marker },
    ],
    anchor: from + m,
    head: to + m,
  };
}

/** "[selected text]()" with the caret between the parentheses. */
export function linkSelection(from: number, to: number): TextEdit {
  const caret = to + "[](".length;
  return {
    changes: [
      { from, to: from, insert: "[" },
      { from: to, to, insert: "]()" },
    ],
    anchor: caret,
    head: caret,
  };
}
