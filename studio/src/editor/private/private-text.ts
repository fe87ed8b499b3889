// Private writing on the surface: outside Source view the markers are hidden and the caret steps
// over them whole; Private regions carry their title; edits that would break a boundary are
// refused; and whatever leaves the document by copy, cut or drag stays wrapped as Private.

import { type EditorState, type Extension, type Range } from "@codemirror/state";
import { Decoration, EditorView, type DecorationSet } from "@codemirror/view";
import { viewModeField } from "../surface/view-mode";
import { privateTexts } from "./messages";
import { boundariesGuarded, editCrossesBoundary, privateBoundaryFilter } from "./private-boundary";
import { privateNoticeField, showPrivateNotice } from "./private-notice";
import {
  privacyField,
  privateClipboardText,
  scanTouches,
  widenOverMarkers,
  withoutPrivacyMarkers,
  type PrivacyScan,
  type PrivateRange,
} from "./private-ranges";
import "./private.css";

const hiddenMarker = Decoration.replace({});
const privateMark = Decoration.mark({
  class: "cm-tavo-private",
  attributes: { title: privateTexts.title },
  inclusive: true,
});

interface PrivateDrawing {
  readonly decorations: DecorationSet;
  /** The hidden markers, which the caret and deletions treat as one unit. */
  readonly atomic: DecorationSet;
}

const drawings = new WeakMap<PrivacyScan, { hidden: boolean; drawing: PrivateDrawing }>();

function drawingOf(state: EditorState): PrivateDrawing {
  const scan = state.field(privacyField);
  const hidden = (state.field(viewModeField, false) ?? "continuous") !== "source";
  const cached = drawings.get(scan);
  if (cached !== undefined && cached.hidden === hidden) return cached.drawing;
  const marks: Range<Decoration>[] = (
    scan.wholeDocument ? [{ from: 0, to: scan.length }] : scan.regions
  )
    .filter((region) => region.to > region.from)
    .map((region) => privateMark.range(region.from, region.to));
  const markers = hidden
    ? scan.markers.map((marker) => hiddenMarker.range(marker.from, marker.to))
    : [];
  const drawing = {
    decorations: Decoration.set([...marks, ...markers], true),
    atomic: Decoration.set(markers),
  };
  drawings.set(scan, { hidden, drawing });
  return drawing;
}

// --- Copy, cut and drag -------------------------------------------------------------------------

export type ClipboardPlan =
  | { readonly kind: "ordinary" }
  | { readonly kind: "private"; readonly text: string; readonly removed: readonly PrivateRange[] };

/**
 * What copying or cutting would take: the selected ranges, or with no selection the whole lines
 * under the carets (as the editor copies them). When any of it is Private, the clipboard gets
 * the text unmarked and wrapped as one Private region.
 */
export function clipboardPlan(state: EditorState): ClipboardPlan {
  const scan = state.field(privacyField);
  const taken: { text: string; range: PrivateRange }[] = [];
  for (const range of state.selection.ranges) {
    if (!range.empty) {
      const widened = widenOverMarkers(scan, range.from, range.to);
      taken.push({ text: state.sliceDoc(widened.from, widened.to), range: widened });
    }
  }
  if (taken.length === 0) {
    let lastLine = -1;
    for (const range of state.selection.ranges) {
      const line = state.doc.lineAt(range.from);
      if (line.number <= lastLine) continue;
      lastLine = line.number;
      taken.push({
        text: line.text,
        range: { from: line.from, to: Math.min(state.doc.length, line.to + 1) },
      });
    }
  }
  const touches = taken.some(({ range }) => scanTouches(scan, range.from, range.to));
  if (!touches) return { kind: "ordinary" };
  return {
    kind: "private",
    text: privateClipboardText(taken.map(({ text }) => text)),
    removed: taken.map(({ range }) => range),
  };
}

function writeClipboard(data: DataTransfer | null, text: string): boolean {
  if (data === null) return false;
  try {
    data.clearData();
    data.setData("text/plain", text);
    return data.getData("text/plain") === text;
  } catch {
    return false;
  }
}

function notice(view: EditorView, text: string): void {
  view.dispatch({ effects: showPrivateNotice.of(text) });
}

/** Copy or cut of Private writing; ordinary text is left to the editor's own handling. */
export function handlePrivateClipboard(
  view: EditorView,
  event: ClipboardEvent,
  cut: boolean,
): boolean {
  const plan = clipboardPlan(view.state);
  if (plan.kind === "ordinary") return false;
  event.preventDefault();
  const state = view.state;
  const removing = cut && !state.readOnly;
  const changes = state.changes(plan.removed);
  if (
    removing &&
    boundariesGuarded(state) &&
    editCrossesBoundary(state.field(privacyField).markers, changes)
  ) {
    notice(view, privateTexts.boundaryPreserved);
    return true;
  }
  if (!writeClipboard(event.clipboardData, plan.text)) {
    notice(view, privateTexts.clipboardUnavailable);
    return true;
  }
  if (removing) view.dispatch({ changes, scrollIntoView: true, userEvent: "delete.cut" });
  return true;
}

/** A drag carries the main selection; Private writing in it travels wrapped as Private. */
function dragOutput(text: string, state: EditorState): string {
  const { from, to } = state.selection.main;
  const scan = state.field(privacyField);
  const privateText = scanTouches(scan, from, to) || withoutPrivacyMarkers(text) !== text;
  return privateText ? privateClipboardText([text]) : text;
}

/**
 * Pasting or dropping inside Private writing: the text is Private there already, so markers
 * it brings along are dropped rather than nested inside the region.
 */
function pasteInput(text: string, state: EditorState): string {
  const { from, to } = state.selection.main;
  const scan = state.field(privacyField);
  const inside =
    scan.wholeDocument || scan.regions.some((region) => region.from < from && to < region.to);
  return inside ? withoutPrivacyMarkers(text) : text;
}

/** The surface feature for Private writing. */
export function privateText(): Extension {
  return [
    viewModeField,
    privacyField,
    privateNoticeField,
    privateBoundaryFilter,
    EditorView.decorations.of((view) => drawingOf(view.state).decorations),
    EditorView.atomicRanges.of((view) => drawingOf(view.state).atomic),
    EditorView.clipboardOutputFilter.of(dragOutput),
    EditorView.clipboardInputFilter.of(pasteInput),
    EditorView.domEventHandlers({
      copy: (event, view) => handlePrivateClipboard(view, event, false),
      cut: (event, view) => handlePrivateClipboard(view, event, true),
    }),
  ];
}
