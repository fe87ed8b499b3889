// Private text as the selection's "Private" action sees it: the privacy markers of a document,
// whether the selection may change its Private boundary, and the edit that does it. A selection
// outside every region is wrapped in one start and one end marker; a selection inside one
// explicit region removes that region's two markers. Anything else would nest, split or lose
// metadata, so it is refused with the reason.

import type { TextEdit } from "./text-edits";

export const privacyMarkers = {
  document: "<!--tavo:private:v1:document-->",
  start: "<!--tavo:private:v1:start-->",
  end: "<!--tavo:private:v1:end-->",
} as const;

const markerPrefix = "<!--tavo:private";

export const privateSelectionReasons = {
  several: "Choose one selection to change its Private boundary",
  inherited: "Private is inherited; remove it at its document or ancestor",
  malformed: "Repair Private metadata in Source first",
  blank: "Select meaningful writing",
  outsideRegion: "Select within one Private region to remove its boundary",
} as const;

/** One explicit region: from the start of its start marker to the end of its end marker. */
export interface PrivateRegion {
  readonly from: number;
  readonly to: number;
}

export interface PrivacyMarkup {
  readonly documentPrivate: boolean;
  readonly malformed: boolean;
  readonly regions: readonly PrivateRegion[];
}

export function readPrivacy(text: string): PrivacyMarkup {
  const regions: PrivateRegion[] = [];
  let documentPrivate = false;
  let malformed = false;
  let open: number | null = null;
  for (let at = text.indexOf(markerPrefix); at >= 0; at = text.indexOf(markerPrefix, at + 1)) {
    if (text.startsWith(privacyMarkers.document, at)) documentPrivate = true;
    else if (text.startsWith(privacyMarkers.start, at)) {
      if (open !== null) malformed = true;
      open = at;
    } else if (text.startsWith(privacyMarkers.end, at)) {
      if (open === null) malformed = true;
      else regions.push({ from: open, to: at + privacyMarkers.end.length });
      open = null;
    } else malformed = true;
  }
  if (open !== null) malformed = true;
  return { documentPrivate, malformed, regions };
}

function overlapping(regions: readonly PrivateRegion[], from: number, to: number) {
  return regions.filter((region) => region.from < to && from < region.to);
}

/** Whether the selection includes Private writing (or the whole document is Private). */
export function touchesPrivate(text: string, from: number, to: number): boolean {
  const privacy = readPrivacy(text);
  return privacy.documentPrivate || overlapping(privacy.regions, from, to).length > 0;
}

export type PrivateSelectionPlan =
  | { readonly kind: "refused"; readonly reason: string }
  | { readonly kind: "edit"; readonly edit: TextEdit };

export interface SelectionRange {
  readonly from: number;
  readonly to: number;
}

export function planPrivateSelection(
  text: string,
  ranges: readonly SelectionRange[],
): PrivateSelectionPlan {
  const range = ranges[0];
  if (ranges.length !== 1 || range === undefined)
    return { kind: "refused", reason: privateSelectionReasons.several };
  const privacy = readPrivacy(text);
  if (privacy.documentPrivate)
    return { kind: "refused", reason: privateSelectionReasons.inherited };
  if (privacy.malformed) return { kind: "refused", reason: privateSelectionReasons.malformed };
  const { from, to } = range;
  if (text.slice(from, to).trim() === "")
    return { kind: "refused", reason: privateSelectionReasons.blank };
  const touched = overlapping(privacy.regions, from, to);
  if (touched.length === 0) {
    const start = privacyMarkers.start.length;
    return {
      kind: "edit",
      edit: {
        changes: [
          { from, to: from, insert: privacyMarkers.start },
          { from: to, to, insert: privacyMarkers.end },
        ],
        anchor: from + start,
        head: to + start,
      },
    };
  }
  const region = touched[0];
  if (touched.length > 1 || region === undefined || from < region.from || to > region.to)
    return { kind: "refused", reason: privateSelectionReasons.outsideRegion };
  const start = privacyMarkers.start.length;
  const endFrom = region.to - privacyMarkers.end.length;
  const clamp = (at: number) => Math.min(Math.max(at, region.from + start), endFrom) - start;
  return {
    kind: "edit",
    edit: {
      changes: [
        { from: region.from, to: region.from + start, insert: "" },
        { from: endFrom, to: region.to, insert: "" },
      ],
      anchor: clamp(from),
      head: clamp(to),
    },
  };
}
