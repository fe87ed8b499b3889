// Outside Source view the privacy markers are hidden, so an edit must not break them behind the
// writer's back. This decides, for one set of changes, whether it would: it looks only at the
// markers next to each changed range, found by binary search, never at the whole text.

import { EditorState, Annotation, type ChangeSet } from "@codemirror/state";
import { studioChange } from "../surface/edit-lock";
import { viewModeField } from "../surface/view-mode";
import { privateTexts } from "./messages";
import { findPrivacyMarkers, privacyField, type PrivacyMarker } from "./private-ranges";
import { showPrivateNotice } from "./private-notice";

/** Marks a change that moves the boundaries on purpose (the Private commands, restoring text). */
export const privateBoundaryEdit = Annotation.define<boolean>();

/** The index of the first marker that ends after `position`. */
function firstEndingAfter(markers: readonly PrivacyMarker[], position: number): number {
  let low = 0;
  let high = markers.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (markers[middle]!.to > position) high = middle;
    else low = middle + 1;
  }
  return low;
}

/** Start and end markers that pair up completely among themselves. */
function pairsUp(markers: readonly PrivacyMarker[]): boolean {
  let depth = 0;
  for (const marker of markers) {
    if (marker.kind === "document") return false;
    depth += marker.kind === "start" ? 1 : -1;
    if (depth < 0) return false;
  }
  return depth === 0;
}

/**
 * True when the changes would cut into a marker, remove one without its partner (or remove the
 * document marker), or insert markers that do not pair up. Removing a whole region together with
 * both its markers takes nothing Private out of its region, so it is allowed.
 */
export function editCrossesBoundary(
  markers: readonly PrivacyMarker[],
  changes: ChangeSet,
): boolean {
  let crosses = false;
  changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    if (crosses) return;
    const removed: PrivacyMarker[] = [];
    for (let i = firstEndingAfter(markers, fromA); i < markers.length; i++) {
      const marker = markers[i]!;
      if (fromA === toA ? marker.from >= fromA : marker.from >= toA) break;
      if (marker.from < fromA || marker.to > toA) {
        crosses = true;
        return;
      }
      removed.push(marker);
    }
    if (removed.length > 0 && !pairsUp(removed)) {
      crosses = true;
      return;
    }
    if (inserted.length > 0) {
      const text = inserted.toString();
      if (text.includes("<!--")) {
        const added = findPrivacyMarkers(text).filter((marker) => marker.kind !== "document");
        crosses = !pairsUp(added);
      }
    }
  });
  return crosses;
}

/** Whether edits are held to the boundaries in this state: everywhere but Source view. */
export function boundariesGuarded(state: EditorState): boolean {
  return (state.field(viewModeField, false) ?? "continuous") !== "source";
}

/**
 * Refuses, outside Source view, every change that would break a boundary, and says why.
 * Undo and redo are let through: they only return to text the writer already had; so are the
 * Studio's own changes to the file's text (restoring the front matter).
 */
export const privateBoundaryFilter = EditorState.transactionFilter.of((tr) => {
  if (!tr.docChanged || tr.annotation(privateBoundaryEdit) === true) return tr;
  if (tr.annotation(studioChange) === true) return tr;
  if (tr.isUserEvent("undo") || tr.isUserEvent("redo")) return tr;
  if (!boundariesGuarded(tr.startState)) return tr;
  const scan = tr.startState.field(privacyField, false);
  if (scan === undefined || !editCrossesBoundary(scan.markers, tr.changes)) return tr;
  return { effects: showPrivateNotice.of(privateTexts.boundaryPreserved) };
});
