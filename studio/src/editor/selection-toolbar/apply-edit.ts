// Runs the selection's text edits on an editor: one transaction (one undo step) for all ranges.

import { EditorSelection } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import type { TextEdit } from "./text-edits";

export type RangeEdit = (text: string, from: number, to: number) => TextEdit;

export function applyToEachRange(view: EditorView, edit: RangeEdit): void {
  const text = view.state.doc.toString();
  view.dispatch(
    view.state.changeByRange((range) => {
      const result = edit(text, range.from, range.to);
      return {
        changes: [...result.changes],
        range: EditorSelection.range(result.anchor, result.head),
      };
    }),
    { scrollIntoView: true, userEvent: "input" },
  );
}

export function applyEdit(view: EditorView, edit: TextEdit): void {
  view.dispatch({
    changes: [...edit.changes],
    selection: EditorSelection.range(edit.anchor, edit.head),
    scrollIntoView: true,
    userEvent: "input",
  });
}
