// Where a document's Private writing is. Regions run from a start marker to its end marker;
// a document marker anywhere makes the whole text Private. Whatever is unclear about the markers
// is read the safe way: more text counts as Private, never less, because what is Private must
// never be handed on to TAVO Intelligence or leave the document unmarked.

import { StateField, type ChangeDesc, type EditorState, type Text } from "@codemirror/state";
import { privacyCommentPrefix, privacyMarkers } from "./messages";

export type PrivacyMarkerKind = keyof typeof privacyMarkers;

export interface PrivacyMarker {
  readonly kind: PrivacyMarkerKind;
  readonly from: number;
  readonly to: number;
}

/** A Private region including its markers. */
export interface PrivateRange {
  readonly from: number;
  readonly to: number;
}

export interface PrivacyScan {
  /** Every exact marker, in document order. */
  readonly markers: readonly PrivacyMarker[];
  /** The explicit regions, in document order, never overlapping. */
  readonly regions: readonly PrivateRange[];
  /** A document marker is present: everything is Private. */
  readonly wholeDocument: boolean;
  readonly length: number;
}

const markerPrefix = "<!--tavo:private:v1:";
const markerKinds = Object.keys(privacyMarkers) as PrivacyMarkerKind[];
/** The longest marker; a change can only make or break a marker within this reach of it. */
export const longestMarker = Math.max(...markerKinds.map((kind) => privacyMarkers[kind].length));

/** The exact markers of `text`, with positions shifted by `offset`. */
export function findPrivacyMarkers(text: string, offset = 0): PrivacyMarker[] {
  const found: PrivacyMarker[] = [];
  let at = text.indexOf(markerPrefix);
  while (at >= 0) {
    const kind = markerKinds.find((k) => text.startsWith(privacyMarkers[k], at));
    if (kind !== undefined) {
      const to = at + privacyMarkers[kind].length;
      found.push({ kind, from: offset + at, to: offset + to });
      at = text.indexOf(markerPrefix, to);
    } else {
      at = text.indexOf(markerPrefix, at + 1);
    }
  }
  return found;
}

/**
 * Pairs start and end markers by nesting depth. A start that is never closed keeps everything
 * after it Private; an end that closes nothing keeps everything since the previous region (or
 * the start of the text) Private, since its start was most likely deleted by hand.
 */
export function privateRegions(markers: readonly PrivacyMarker[], length: number): PrivateRange[] {
  const regions: PrivateRange[] = [];
  let openedAt = -1;
  let depth = 0;
  let settled = 0;
  for (const marker of markers) {
    if (marker.kind === "start") {
      if (depth === 0) openedAt = marker.from;
      depth += 1;
    } else if (marker.kind === "end") {
      if (depth === 0) {
        regions.push({ from: settled, to: marker.to });
      } else if (--depth === 0) {
        regions.push({ from: openedAt, to: marker.to });
      } else {
        continue;
      }
      settled = marker.to;
    }
  }
  if (depth > 0) regions.push({ from: openedAt, to: length });
  return regions;
}

function scanOf(markers: readonly PrivacyMarker[], length: number): PrivacyScan {
  return {
    markers,
    regions: privateRegions(markers, length),
    wholeDocument: markers.some((marker) => marker.kind === "document"),
    length,
  };
}

export function scanPrivacy(text: string): PrivacyScan {
  return scanOf(findPrivacyMarkers(text), text.length);
}

/** The Private ranges of a text; a Private document is one range over all of it. */
export function privateRanges(text: string): readonly PrivateRange[] {
  const scan = scanPrivacy(text);
  return scan.wholeDocument ? [{ from: 0, to: text.length }] : scan.regions;
}

/**
 * True when [from, to) shares text with a Private region, or, for an empty range, when the
 * position lies inside one. Every position of a Private document is Private.
 */
export function scanTouches(scan: PrivacyScan, from: number, to: number): boolean {
  if (scan.wholeDocument) return true;
  return scan.regions.some((region) =>
    from === to ? region.from < from && from < region.to : from < region.to && to > region.from,
  );
}

export function rangeTouchesPrivate(source: string | EditorState, from: number, to: number) {
  const scan =
    typeof source === "string"
      ? scanPrivacy(source)
      : (source.field(privacyField, false) ?? scanPrivacy(source.doc.toString()));
  return scanTouches(scan, Math.min(from, to), Math.max(from, to));
}

/**
 * True when the Private commands cannot trust the markers: a comment that begins like a privacy
 * comment but is none of the three markers, or start and end markers that do not pair up
 * one to one (unclosed, closing nothing, or nested).
 */
export function privacyMetadataMalformed(text: string): boolean {
  const exact = new Set<string>(Object.values(privacyMarkers));
  let at = text.indexOf(privacyCommentPrefix);
  while (at >= 0) {
    const close = text.indexOf("-->", at + 4);
    if (close < 0 || !exact.has(text.slice(at, close + 3))) return true;
    at = text.indexOf(privacyCommentPrefix, close + 3);
  }
  let depth = 0;
  for (const marker of findPrivacyMarkers(text)) {
    if (marker.kind === "start" && ++depth > 1) return true;
    if (marker.kind === "end" && --depth < 0) return true;
  }
  return depth !== 0;
}

/** The text with every privacy comment, well-formed or not, taken out. */
export function withoutPrivacyMarkers(text: string): string {
  let result = "";
  let from = 0;
  let at = text.indexOf(privacyCommentPrefix);
  while (at >= 0) {
    const close = text.indexOf("-->", at + 4);
    const end = close < 0 ? at + privacyCommentPrefix.length : close + 3;
    result += text.slice(from, at);
    from = end;
    at = text.indexOf(privacyCommentPrefix, end);
  }
  return result + text.slice(from);
}

/**
 * What goes on the clipboard for Private writing: the pieces without their markers, joined by
 * line breaks and wrapped in one region, so that pasting it anywhere keeps it Private.
 */
export function privateClipboardText(pieces: readonly string[]): string {
  return privacyMarkers.start + pieces.map(withoutPrivacyMarkers).join("\n") + privacyMarkers.end;
}

/** Widens a range so that neither end falls inside a marker (Source view allows that). */
export function widenOverMarkers(scan: PrivacyScan, from: number, to: number): PrivateRange {
  for (const marker of scan.markers) {
    if (marker.from < from && from < marker.to) from = marker.from;
    if (marker.from < to && to < marker.to) to = marker.to;
  }
  return { from, to };
}

// --- Kept up to date in an editor state ---------------------------------------------------------

/** True when [from, to) (or the point `from` when empty) cuts into or covers part of the span. */
function overlaps(spanFrom: number, spanTo: number, from: number, to: number): boolean {
  return from === to ? spanFrom < from && from < spanTo : spanFrom < to && spanTo > from;
}

/** Whether a change could have made, broken or removed a marker; if not, mapping is exact. */
function changeTouchesMarkers(scan: PrivacyScan, changes: ChangeDesc, doc: Text): boolean {
  let touched = false;
  changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    if (touched) return;
    touched = scan.markers.some((marker) => overlaps(marker.from, marker.to, fromA, toA));
    if (touched) return;
    const windowFrom = Math.max(0, fromB - longestMarker);
    const near = doc.sliceString(windowFrom, Math.min(doc.length, toB + longestMarker));
    touched = findPrivacyMarkers(near, windowFrom).some((marker) =>
      overlaps(marker.from, marker.to, fromB, toB),
    );
  });
  return touched;
}

/**
 * The privacy of the editor's text. A change near no marker only shifts the markers, so typing
 * costs a look at the changed spot; the text is scanned again only when a marker may have
 * appeared or gone.
 */
export const privacyField = StateField.define<PrivacyScan>({
  create: (state) => scanPrivacy(state.doc.toString()),
  update(scan, tr) {
    if (!tr.docChanged) return scan;
    if (changeTouchesMarkers(scan, tr.changes, tr.newDoc)) {
      return scanPrivacy(tr.newDoc.toString());
    }
    const markers = scan.markers.map((marker) => ({
      kind: marker.kind,
      from: tr.changes.mapPos(marker.from, 1),
      to: tr.changes.mapPos(marker.to, -1),
    }));
    return scanOf(markers, tr.newDoc.length);
  },
});
