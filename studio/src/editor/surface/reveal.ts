// Moving the caret to a place in the document and bringing it to the middle of the view.

import { EditorSelection, type TransactionSpec } from "@codemirror/state";
import { EditorView } from "@codemirror/view";

export function revealOffset(offset: number, length: number): TransactionSpec {
  const at = Math.min(Math.max(0, offset), length);
  return {
    selection: EditorSelection.cursor(at),
    effects: EditorView.scrollIntoView(at, { y: "center" }),
    userEvent: "select",
  };
}
