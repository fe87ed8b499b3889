// When the selection toolbar shows: a selection that is not empty, in a view that edits, and not
// dismissed. Escape dismisses it for that one selection; the next selection shows it again.

import { Prec, StateEffect, StateField, type EditorState, type Extension } from "@codemirror/state";
import { keymap, type EditorView } from "@codemirror/view";
import { isEditableView, viewModeField } from "../surface/view-mode";

interface Dismissed {
  readonly anchor: number;
  readonly head: number;
}

const dismiss = StateEffect.define<Dismissed>();

const dismissedField = StateField.define<Dismissed | null>({
  create: () => null,
  update(value, tr) {
    for (const effect of tr.effects) if (effect.is(dismiss)) return effect.value;
    if (value === null || (!tr.docChanged && tr.selection === undefined)) return value;
    const main = tr.state.selection.main;
    return !tr.docChanged && main.anchor === value.anchor && main.head === value.head
      ? value
      : null;
  },
});

export interface SelectionToolbarTarget {
  readonly from: number;
  readonly to: number;
}

/** The selection the toolbar acts on, or null when it does not show. */
export function selectionToolbarTarget(state: EditorState): SelectionToolbarTarget | null {
  const main = state.selection.main;
  if (main.empty) return null;
  if (!isEditableView(state.field(viewModeField, false) ?? "continuous")) return null;
  const dismissed = state.field(dismissedField, false);
  if (dismissed && dismissed.anchor === main.anchor && dismissed.head === main.head) return null;
  return { from: main.from, to: main.to };
}

export function dismissSelectionToolbar(view: EditorView): boolean {
  if (selectionToolbarTarget(view.state) === null) return false;
  const { anchor, head } = view.state.selection.main;
  view.dispatch({ effects: dismiss.of({ anchor, head }) });
  return true;
}

export function selectionToolbarFeature(): Extension {
  // Ahead of the default Escape, which would collapse the selection instead.
  return [dismissedField, Prec.high(keymap.of([{ key: "Escape", run: dismissSelectionToolbar }]))];
}
