// Searching a document for the exact text the writer typed: case and every character count,
// the search starts where the current selection ends and wraps to the start of the text once.

export interface TextMatch {
  readonly from: number;
  readonly to: number;
}

/**
 * The next occurrence of `query` at or after `from`, else the first one in the whole text;
 * null when there is none or nothing was asked for.
 */
export function findNext(text: string, query: string, from: number): TextMatch | null {
  if (query === "") return null;
  const start = Math.min(Math.max(0, from), text.length);
  let at = text.indexOf(query, start);
  if (at < 0) at = text.indexOf(query);
  return at < 0 ? null : { from: at, to: at + query.length };
}
