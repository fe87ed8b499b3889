// How each view behaves apart from what it draws: the reading view's refusal of every text change
// and the class the editor carries so styles can follow the view. The keys that switch views are
// the view commands' shortcuts.

import { EditorState, type Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { studioChange, writerMayEdit } from "../surface/edit-lock";
import { viewModeField } from "../surface/view-mode";
import { scanLengthLimit } from "../scan/block-scan";

/**
 * While the writer may not edit (reading view, a frozen document, suspended edits) only changes
 * the Studio itself makes to the text go through; typing, pasting, dropping and undo do not.
 */
export const refuseLockedChanges = EditorState.changeFilter.of(
  (tr) => writerMayEdit(tr.startState) || tr.annotation(studioChange) === true,
);

/** Reading a text too long to draw shows it as its source. */
export function readsAsSource(state: EditorState): boolean {
  return state.field(viewModeField) === "reading" && state.doc.length > scanLengthLimit;
}

const viewClasses = EditorView.editorAttributes.compute([viewModeField], (state) => {
  const mode = state.field(viewModeField);
  const classes = [`surface`, `surface--${mode}`];
  if (readsAsSource(state)) classes.push("surface--reading-source");
  return { class: classes.join(" ") };
});

/** The reading view cannot be typed into, yet the writer can still select, copy and find. */
const focusableWhileReading = EditorView.contentAttributes.compute(
  [viewModeField],
  (state): Record<string, string> =>
    state.field(viewModeField) === "reading" ? { tabindex: "0" } : {},
);

export function viewBehaviour(): Extension {
  return [refuseLockedChanges, viewClasses, focusableWhileReading];
}
