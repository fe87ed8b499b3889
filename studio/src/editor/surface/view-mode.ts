// The view a document surface shows. It lives with the open surface and is never stored:
// continuous is the default, reading refuses every change, source shows the text as it is.

import { StateEffect, StateField } from "@codemirror/state";

export const viewModes = ["continuous", "page", "reading", "source"] as const;
export type ViewMode = (typeof viewModes)[number];

/** Dispatch this effect to change the view of a surface. */
export const setViewMode = StateEffect.define<ViewMode>();

export const viewModeField = StateField.define<ViewMode>({
  create: () => "continuous",
  update(mode, tr) {
    for (const effect of tr.effects) if (effect.is(setViewMode)) mode = effect.value;
    return mode;
  },
});

/** Widgets, hidden markers and live styling are drawn in every view but source. */
export function drawsWidgets(mode: ViewMode): boolean {
  return mode !== "source";
}

export function isEditableView(mode: ViewMode): boolean {
  return mode !== "reading";
}
