// Where a document's front-matter block is: a first line "---" up to the next line that is
// "---". The surface styles it apart from the writing and the reading view leaves it out.

import type { Text } from "@codemirror/state";

/** Front matter longer than this many lines is not looked for line by line on every redraw. */
const maxFrontMatterLines = 500;

/** The range of the front-matter block, both fence lines included, or null without one. */
export function frontMatterRange(doc: Text): { from: number; to: number } | null {
  if (doc.lines < 2 || doc.line(1).text.trimEnd() !== "---") return null;
  const last = Math.min(doc.lines, maxFrontMatterLines);
  for (let n = 2; n <= last; n += 1) {
    const line = doc.line(n);
    if (line.text.trimEnd() === "---") return { from: 0, to: line.to };
  }
  return null;
}
