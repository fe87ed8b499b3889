// Whether the writer may change the text right now. Three things can stop it: the reading view,
// the document being frozen (a close notice waits for an answer), and hosts that suspend edits
// while they work with the text (each suspension is released on its own). Editor facets that
// take only their first value are computed here once from all three.

import {
  Annotation,
  EditorState,
  StateEffect,
  StateField,
  type Extension,
} from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { isEditableView, viewModeField } from "./view-mode";

export interface EditLock {
  readonly frozen: boolean;
  readonly suspensions: number;
}

/** Marks a change the Studio makes to the text itself (never the writer's typing). */
export const studioChange = Annotation.define<boolean>();

export const setFrozen = StateEffect.define<boolean>();
/** +1 suspends edits once more, -1 releases one suspension. */
export const adjustSuspensions = StateEffect.define<1 | -1>();

export const editLockField = StateField.define<EditLock>({
  create: () => ({ frozen: false, suspensions: 0 }),
  update(lock, tr) {
    for (const effect of tr.effects) {
      if (effect.is(setFrozen) && effect.value !== lock.frozen)
        lock = { ...lock, frozen: effect.value };
      if (effect.is(adjustSuspensions))
        lock = { ...lock, suspensions: Math.max(0, lock.suspensions + effect.value) };
    }
    return lock;
  },
});

/** True when the writer may change the text of `state`. */
export function writerMayEdit(state: EditorState): boolean {
  const lock = state.field(editLockField, false);
  const mode = state.field(viewModeField, false) ?? "continuous";
  return isEditableView(mode) && lock?.frozen !== true && (lock?.suspensions ?? 0) === 0;
}

export function editLockExtensions(): Extension {
  return [
    editLockField,
    EditorState.readOnly.compute([editLockField, viewModeField], (state) => !writerMayEdit(state)),
    EditorView.editable.compute([editLockField, viewModeField], writerMayEdit),
  ];
}
