// The Private commands: a document made Private by its marker, a selection made Private by a
// start and an end marker around it. The markers and where they are come from the Private text
// module of the surface; this decides when the commands apply and what they write. Their edits
// move boundaries on purpose, so they are marked for the surface's boundary guard to let through.

import {
  EditorSelection,
  type EditorState,
  type Text,
  type TransactionSpec,
} from "@codemirror/state";
import { reasons } from "./messages";
import { privacyMarkers } from "../editor/private/messages";
import { privateBoundaryEdit } from "../editor/private/private-boundary";
import {
  privacyField,
  privacyMetadataMalformed,
  scanPrivacy,
  type PrivacyMarker,
  type PrivacyScan,
} from "../editor/private/private-ranges";

export { privacyMarkers };

function scanOf(state: EditorState): PrivacyScan {
  return state.field(privacyField, false) ?? scanPrivacy(state.doc.toString());
}

// The whole text is checked at most once per version of it, however many commands ask.
const malformedTexts = new WeakMap<Text, boolean>();

function malformed(state: EditorState): boolean {
  let found = malformedTexts.get(state.doc);
  if (found === undefined) {
    found = privacyMetadataMalformed(state.doc.toString());
    malformedTexts.set(state.doc, found);
  }
  return found;
}

function documentMarkers(scan: PrivacyScan): PrivacyMarker[] {
  return scan.markers.filter((marker) => marker.kind === "document");
}

const boundaryEdit = privateBoundaryEdit.of(true);

export function documentPrivacyRefusal(state: EditorState): string | null {
  return malformed(state) ? reasons.repairPrivate : null;
}

export function isPrivateDocument(state: EditorState): boolean {
  return scanOf(state).wholeDocument;
}

/** Makes the document Private by appending its marker, or removes every document marker. */
export function toggleDocumentPrivacy(state: EditorState): TransactionSpec {
  const doc = state.doc;
  const found = documentMarkers(scanOf(state));
  if (found.length === 0) {
    const last = doc.line(doc.lines);
    const before = doc.length === 0 || last.length === 0 ? "" : "\n";
    return {
      changes: { from: doc.length, insert: `${before}${privacyMarkers.document}\n` },
      annotations: boundaryEdit,
    };
  }
  const changes = found.map(({ from, to }) => {
    // A marker alone on its line takes its line break with it.
    const line = doc.lineAt(from);
    if (line.from === from && line.to === to && line.number < doc.lines)
      return { from, to: to + 1 };
    return { from, to };
  });
  return { changes, annotations: boundaryEdit };
}

interface MarkedRegion {
  readonly start: PrivacyMarker;
  readonly end: PrivacyMarker;
}

/** The explicit region the main selection lies within, "several" when it is not within one. */
function regionAround(state: EditorState): MarkedRegion | "several" | null {
  const scan = scanOf(state);
  const { from, to } = state.selection.main;
  const touched = scan.regions.filter((region) => from < region.to && to > region.from);
  if (touched.length === 0) return null;
  const only = touched[0];
  if (touched.length > 1 || only === undefined || from < only.from || to > only.to)
    return "several";
  const start = scan.markers.find((m) => m.kind === "start" && m.from === only.from);
  const end = scan.markers.find((m) => m.kind === "end" && m.to === only.to);
  return start !== undefined && end !== undefined ? { start, end } : "several";
}

/** Null when the selection's Private boundary can change, else the reason, in their order. */
export function selectionPrivacyRefusal(state: EditorState): string | null {
  if (state.selection.ranges.length > 1) return reasons.oneSelection;
  if (scanOf(state).wholeDocument) return reasons.privateInherited;
  if (malformed(state)) return reasons.repairPrivate;
  const { from, to } = state.selection.main;
  if (state.doc.sliceString(from, to).trim() === "") return reasons.meaningfulWriting;
  if (regionAround(state) === "several") return reasons.withinOneRegion;
  return null;
}

export function selectionIsPrivate(state: EditorState): boolean {
  const region = regionAround(state);
  return region !== null && region !== "several";
}

/** Wraps the selection in a Private region, or removes the whole region it lies within. */
export function toggleSelectionPrivacy(state: EditorState): TransactionSpec | null {
  const region = regionAround(state);
  if (region === "several") return null;
  if (region !== null) {
    return {
      changes: [
        { from: region.start.from, to: region.start.to },
        { from: region.end.from, to: region.end.to },
      ],
      annotations: boundaryEdit,
    };
  }
  const { from, to } = state.selection.main;
  const shift = privacyMarkers.start.length;
  return {
    changes: [
      { from, insert: privacyMarkers.start },
      { from: to, insert: privacyMarkers.end },
    ],
    selection: EditorSelection.range(from + shift, to + shift),
    annotations: boundaryEdit,
  };
}
