// Which headings a table of contents lists: every heading of its document, except a first
// level-1 heading above the block, which is the document's title rather than one of its parts.

import { documentHeadings, type DocumentHeading } from "../../editor/outline/headings";

export function tocEntries(text: string, blockFrom: number): DocumentHeading[] {
  const headings = documentHeadings(text);
  const first = headings[0];
  if (first !== undefined && first.level === 1 && first.to <= blockFrom) return headings.slice(1);
  return headings;
}
