// The search panel's view of an answer: hits grouped by the item they were found in, in the order
// the index ranked them, with one running position per match for keyboard movement.

import type { SearchHit } from "./search-wire";

export interface ResultGroup {
  readonly path: string;
  readonly title: string;
  readonly kind: SearchHit["kind"];
  readonly matches: readonly { readonly hit: SearchHit; readonly position: number }[];
}

export function groupHits(hits: readonly SearchHit[]): ResultGroup[] {
  const groups = new Map<
    string,
    {
      path: string;
      title: string;
      kind: SearchHit["kind"];
      matches: { hit: SearchHit; position: number }[];
    }
  >();
  let position = 0;
  for (const hit of hits) {
    let group = groups.get(hit.path);
    if (group === undefined) {
      group = { path: hit.path, title: hit.title, kind: hit.kind, matches: [] };
      groups.set(hit.path, group);
    }
    group.matches.push({ hit, position: -1 });
  }
  // Positions follow the drawn order (group by group), not the answer's order.
  const result = [...groups.values()];
  for (const group of result) for (const match of group.matches) match.position = position++;
  return result;
}

/** The snippet split into plain and highlighted pieces, for drawing without raw HTML. */
export function snippetPieces(
  snippet: string,
  ranges: readonly { from: number; to: number }[],
): { text: string; match: boolean }[] {
  const pieces: { text: string; match: boolean }[] = [];
  let at = 0;
  for (const range of [...ranges].sort((a, b) => a.from - b.from)) {
    if (range.from < at || range.to > snippet.length) continue;
    if (range.from > at) pieces.push({ text: snippet.slice(at, range.from), match: false });
    pieces.push({ text: snippet.slice(range.from, range.to), match: true });
    at = range.to;
  }
  if (at < snippet.length) pieces.push({ text: snippet.slice(at), match: false });
  return pieces;
}

/** Where the match is in the opened text: the core's byte range when it still fits the text and
 * shows the query, else the first occurrence of the query on (or after) the hit's line. */
export function matchInText(
  text: string,
  query: string,
  located: { from: number; to: number } | null,
  line: number | null,
): { from: number; to: number } | null {
  const wanted = query.toLocaleLowerCase();
  if (located !== null && text.slice(located.from, located.to).toLocaleLowerCase() === wanted)
    return located;
  if (wanted.length === 0) return null;
  const lower = text.toLocaleLowerCase();
  // Lower-casing can change lengths in rare scripts; only use positions when it did not.
  if (lower.length !== text.length) return null;
  let start = 0;
  if (line !== null) {
    for (let n = 1; n < line && start >= 0; n += 1) start = lower.indexOf("\n", start) + 1 || -1;
    if (start < 0) start = 0;
  }
  const found = lower.indexOf(wanted, start);
  const any = found >= 0 ? found : lower.indexOf(wanted);
  return any >= 0 ? { from: any, to: any + query.length } : null;
}
