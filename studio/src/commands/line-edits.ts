// The lines a block command works on, and the one way such a command writes: by replacing the
// start of each line. The caret keeps its place in the writing, after any new marker.

import {
  EditorSelection,
  type ChangeSpec,
  type EditorState,
  type Line,
  type TransactionSpec,
} from "@codemirror/state";

/** Every line a selection range touches; a range ending at a line start leaves that line out. */
export function selectedLines(state: EditorState): Line[] {
  const lines: Line[] = [];
  let last = -1;
  for (const range of state.selection.ranges) {
    const first = state.doc.lineAt(range.from).number;
    let end = state.doc.lineAt(range.to);
    if (!range.empty && range.to === end.from && end.number > first)
      end = state.doc.line(end.number - 1);
    for (let n = Math.max(first, last + 1); n <= end.number; n += 1) lines.push(state.doc.line(n));
    last = Math.max(last, end.number);
  }
  return lines;
}

/** The line the main caret is on. */
export function caretLine(state: EditorState): Line {
  return state.doc.lineAt(state.selection.main.head);
}

export interface PrefixChange {
  /** Characters at the line's start that are replaced. */
  readonly remove: number;
  readonly insert: string;
}

/**
 * Rewrites the start of each given line; lines for which `rewrite` gives null stay as they are.
 * Null when nothing would change.
 */
export function rewriteLineStarts(
  state: EditorState,
  lines: readonly Line[],
  rewrite: (line: Line, index: number) => PrefixChange | null,
): TransactionSpec | null {
  const changes: ChangeSpec[] = [];
  lines.forEach((line, index) => {
    const change = rewrite(line, index);
    if (change === null) return;
    if (line.text.slice(0, change.remove) === change.insert) return;
    changes.push({ from: line.from, to: line.from + change.remove, insert: change.insert });
  });
  if (changes.length === 0) return null;
  const set = state.changes(changes);
  // A caret follows the writing past a new marker; a selection grows to take new markers in.
  const ranges = state.selection.ranges.map((range) => {
    if (range.empty) return EditorSelection.cursor(set.mapPos(range.head, 1));
    const forward = range.head > range.anchor;
    return EditorSelection.range(
      set.mapPos(range.anchor, forward ? -1 : 1),
      set.mapPos(range.head, forward ? 1 : -1),
    );
  });
  return { changes: set, selection: EditorSelection.create(ranges, state.selection.mainIndex) };
}
