// Helpers for the edit tests: a selection written into the text with "[" and "]", and the text
// after an edit with its new selection marked the same way ("|" for a caret).

import type { TextEdit } from "./text-edits";

/** Applies an edit and shows the selection after it as "[" and "]" (or "|" for a caret). */
export function applied(text: string, edit: TextEdit): string {
  let result = text;
  for (const change of [...edit.changes].sort((a, b) => b.from - a.from))
    result = result.slice(0, change.from) + change.insert + result.slice(change.to);
  const [from, to] = [Math.min(edit.anchor, edit.head), Math.max(edit.anchor, edit.head)];
  if (from === to) return `${result.slice(0, from)}|${result.slice(from)}`;
  return `${result.slice(0, from)}[${result.slice(from, to)}]${result.slice(to)}`;
}

/** "a [word] b" gives the text without brackets and the bracketed range. */
export function selected(marked: string): [string, number, number] {
  const from = marked.indexOf("[");
  const to = marked.indexOf("]") - 1;
  return [marked.replace("[", "").replace("]", ""), from, to];
}
