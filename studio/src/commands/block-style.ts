// Paragraph and heading: a block becomes body text or an ATX heading. Any heading or list marker
// in front of the writing is replaced, so "- Milk" becomes "## Milk", not "## - Milk".

import type { EditorState, TransactionSpec } from "@codemirror/state";
import { caretLine, rewriteLineStarts, selectedLines } from "./line-edits";
import { headingLevel, isBlank, leadingWhitespace, plainContentOffset } from "./markdown-lines";

/** Level 0 makes body text; 1 to 6 an ATX heading of that level. */
export function setBlockStyle(state: EditorState, level: number): TransactionSpec | null {
  const lines = selectedLines(state);
  const onlyOne = lines.length === 1;
  return rewriteLineStarts(state, lines, (line) => {
    // A blank line becomes a heading only when it is all the writer pointed at.
    if (isBlank(line.text) && !(onlyOne && level > 0)) return null;
    const remove = Math.max(plainContentOffset(line.text), leadingWhitespace(line.text).length);
    return { remove, insert: level > 0 ? `${"#".repeat(level)} ` : "" };
  });
}

/** The heading level of the caret's line; 0 for body text. */
export function caretBlockLevel(state: EditorState): number {
  return headingLevel(caretLine(state).text);
}
