// Whether a document's find dialog is open, the key that opens it (Mod-f, in every view,
// Reading included), and the search step itself: the next match after the selection becomes the
// selection and is scrolled to the middle of the view.

import { EditorSelection, StateEffect, StateField, type Extension } from "@codemirror/state";
import { EditorView, keymap } from "@codemirror/view";
import { findNext } from "./find-text";

export interface FindDialogState {
  readonly open: boolean;
  /** Rises with every request to open, so an open dialog takes the focus again. */
  readonly requests: number;
}

const openFind = StateEffect.define<null>();
const closeFind = StateEffect.define<null>();

export const findDialogField = StateField.define<FindDialogState>({
  create: () => ({ open: false, requests: 0 }),
  update(value, tr) {
    for (const effect of tr.effects) {
      if (effect.is(openFind)) value = { open: true, requests: value.requests + 1 };
      else if (effect.is(closeFind) && value.open) value = { ...value, open: false };
    }
    return value;
  },
});

/** Opens the find dialog of the document the view shows (`document.find`). */
export function openFindDialog(view: EditorView): boolean {
  view.dispatch({ effects: openFind.of(null) });
  return true;
}

export function closeFindDialog(view: EditorView): void {
  view.dispatch({ effects: closeFind.of(null) });
}

export function findDialogState(view: EditorView | undefined): FindDialogState {
  return view?.state.field(findDialogField, false) ?? { open: false, requests: 0 };
}

export type FindOutcome = "matched" | "no-match";

/** Selects the next exact match after the selection, wrapping once, and centres it. */
export function selectNextMatch(view: EditorView, query: string): FindOutcome {
  const state = view.state;
  const match = findNext(state.doc.toString(), query, state.selection.main.to);
  if (match === null) return "no-match";
  const range = EditorSelection.range(match.from, match.to);
  view.dispatch({
    selection: range,
    effects: EditorView.scrollIntoView(range, { y: "center" }),
    userEvent: "select.search",
  });
  return "matched";
}

export function findFeature(): Extension {
  return [
    findDialogField,
    keymap.of([{ key: "Mod-f", run: openFindDialog, preventDefault: true }]),
  ];
}
