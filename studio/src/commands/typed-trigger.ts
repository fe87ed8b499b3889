// What the two typed menus share: recognising that the writer just typed their trigger character
// at a word boundary, and reading the query typed after it. Both look only at the changed line.

import type { EditorState, Transaction } from "@codemirror/state";
import { MapMode } from "@codemirror/state";

/**
 * The position of `character` when `tr` typed exactly that one character, the caret sits right
 * after it and a line start or whitespace comes before it; null otherwise.
 */
export function typedTrigger(tr: Transaction, character: string): number | null {
  if (!tr.docChanged || !tr.isUserEvent("input.type")) return null;
  let at: number | null = null;
  let count = 0;
  tr.changes.iterChanges((fromA, toA, fromB, _toB, inserted) => {
    count += 1;
    if (fromA === toA && inserted.toString() === character) at = fromB;
  });
  if (count !== 1 || at === null) return null;
  const position: number = at;
  const selection = tr.state.selection;
  if (selection.ranges.length !== 1 || !selection.main.empty) return null;
  if (selection.main.head !== position + character.length) return null;
  const line = tr.state.doc.lineAt(position);
  if (position === line.from) return position;
  return /\s/.test(tr.state.doc.sliceString(position - 1, position)) ? position : null;
}

/** Where the trigger character moved to, or null when it was deleted. */
export function mapTrigger(tr: Transaction, from: number): number | null {
  return tr.changes.mapPos(from, 1, MapMode.TrackDel);
}

/**
 * The text typed after the trigger at `from`, or null when the menu no longer applies: the
 * trigger is gone, the caret is before it or on another line, or there is a selection.
 */
export function typedQuery(state: EditorState, from: number, character: string): string | null {
  const selection = state.selection;
  if (selection.ranges.length !== 1 || !selection.main.empty) return null;
  const head = selection.main.head;
  if (from < 0 || head <= from || from + character.length > state.doc.length) return null;
  if (state.doc.sliceString(from, from + character.length) !== character) return null;
  const line = state.doc.lineAt(from);
  if (head > line.to) return null;
  return state.doc.sliceString(from + character.length, head);
}
