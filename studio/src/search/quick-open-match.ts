// Quick open's matching: every document, board and folder of the scan whose name (or, failing
// that, whose path) holds the typed characters in order. Recent documents come first, then
// tighter matches, then shorter paths.

export interface QuickOpenItem {
  readonly path: string;
  readonly name: string;
  readonly kind: string;
}

export interface QuickOpenMatch<T extends QuickOpenItem> {
  readonly item: T;
  /** String offsets of the matched characters in `item.name`, when the match was in the name. */
  readonly positions: readonly number[];
  readonly recent: boolean;
}

/** Offsets of `query`'s characters found in order in `text` (case-insensitive), or null. The
 * search prefers each character right after the previous one, so runs stay together. */
export function subsequence(text: string, query: string): number[] | null {
  const haystack = text.toLowerCase();
  const needle = query.toLowerCase();
  if (haystack.length !== text.length) return null;
  const positions: number[] = [];
  let at = 0;
  for (const ch of needle) {
    if (ch === " ") continue;
    const found = haystack.indexOf(ch, at);
    if (found < 0) return null;
    positions.push(found);
    at = found + ch.length;
  }
  return positions;
}

function spread(positions: readonly number[]): number {
  if (positions.length === 0) return 0;
  return (positions[positions.length - 1] ?? 0) - (positions[0] ?? 0) - positions.length + 1;
}

export function quickOpenMatches<T extends QuickOpenItem>(
  items: readonly T[],
  query: string,
  recentPaths: readonly string[],
  limit: number,
): QuickOpenMatch<T>[] {
  const recentRank = new Map(recentPaths.map((path, index) => [path, index]));
  const scored: { match: QuickOpenMatch<T>; score: number; rank: number }[] = [];
  const trimmed = query.trim();
  for (const item of items) {
    const rank = recentRank.get(item.path);
    if (trimmed === "") {
      if (rank !== undefined)
        scored.push({ match: { item, positions: [], recent: true }, score: 0, rank });
      continue;
    }
    const inName = subsequence(item.name, trimmed);
    const inPath = inName === null ? subsequence(item.path, trimmed) : null;
    if (inName === null && inPath === null) continue;
    const score = inName !== null ? spread(inName) : 1000 + spread(inPath ?? []);
    scored.push({
      match: { item, positions: inName ?? [], recent: rank !== undefined },
      score,
      rank: rank ?? Number.MAX_SAFE_INTEGER,
    });
  }
  scored.sort(
    (a, b) =>
      a.rank - b.rank ||
      a.score - b.score ||
      a.match.item.path.length - b.match.item.path.length ||
      (a.match.item.path < b.match.item.path ? -1 : 1),
  );
  return scored.slice(0, limit).map((entry) => entry.match);
}
