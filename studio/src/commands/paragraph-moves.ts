// Alt+Up and Alt+Down: the caret goes to the start of the previous or next paragraph (a run of
// non-blank lines); with Shift the selection extends there.

import { EditorSelection, type EditorState } from "@codemirror/state";
import type { Command } from "@codemirror/view";
import { isBlank } from "./markdown-lines";

function lineIsBlank(state: EditorState, number: number): boolean {
  return isBlank(state.doc.line(number).text);
}

/** The start of the next paragraph after the one at `pos`; the document's end when none. */
export function nextParagraphStart(state: EditorState, pos: number): number {
  const last = state.doc.lines;
  let n = state.doc.lineAt(pos).number;
  while (n <= last && !lineIsBlank(state, n)) n += 1;
  while (n <= last && lineIsBlank(state, n)) n += 1;
  return n <= last ? state.doc.line(n).from : state.doc.length;
}

/** The start of the paragraph before the one at `pos`; the document's start when none. */
export function previousParagraphStart(state: EditorState, pos: number): number {
  let n = state.doc.lineAt(pos).number;
  while (n >= 1 && !lineIsBlank(state, n)) n -= 1;
  while (n >= 1 && lineIsBlank(state, n)) n -= 1;
  if (n < 1) return 0;
  while (n > 1 && !lineIsBlank(state, n - 1)) n -= 1;
  return state.doc.line(n).from;
}

function paragraphMove(forward: boolean, extend: boolean): Command {
  return (view) => {
    const state = view.state;
    const selection = EditorSelection.create(
      state.selection.ranges.map((range) => {
        const target = forward
          ? nextParagraphStart(state, range.head)
          : previousParagraphStart(state, range.head);
        return extend
          ? EditorSelection.range(range.anchor, target)
          : EditorSelection.cursor(target);
      }),
      state.selection.mainIndex,
    );
    view.dispatch({ selection, scrollIntoView: true, userEvent: "select" });
    return true;
  };
}

export const paragraphKeys = [
  { key: "Alt-ArrowUp", run: paragraphMove(false, false), shift: paragraphMove(false, true) },
  { key: "Alt-ArrowDown", run: paragraphMove(true, false), shift: paragraphMove(true, true) },
];
