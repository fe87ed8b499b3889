// Bulleted, numbered and task lists, and nesting their items. A list toggle turns the selected
// blocks into that kind of list, or back into body text when they already are one. Nesting looks
// up through the list for the item's siblings and parent, never further than a bounded distance.

import type { EditorState, Line, TransactionSpec } from "@codemirror/state";
import { caretLine, rewriteLineStarts, selectedLines } from "./line-edits";
import {
  isBlank,
  leadingWhitespace,
  parseListLine,
  plainContentOffset,
  type ListLine,
  type ListType,
} from "./markdown-lines";
import { reasons } from "./messages";

/** How far up a list is followed to find an item's sibling or parent. */
const listLookBehind = 1000;

const checkedPattern = /\[[xX]\]/;

function markerFor(type: ListType, number: number, checked: boolean): string {
  if (type === "bullet") return "- ";
  if (type === "numbered") return `${number}. `;
  return checked ? "- [x] " : "- [ ] ";
}

export function caretListType(state: EditorState): ListType | null {
  return parseListLine(caretLine(state).text)?.type ?? null;
}

export function toggleList(state: EditorState, type: ListType): TransactionSpec | null {
  const lines = selectedLines(state);
  const written = lines.filter((line) => !isBlank(line.text));
  if (written.length === 0) {
    // A caret on an empty line starts a new list there.
    return rewriteLineStarts(state, [caretLine(state)], (line) => ({
      remove: line.text.length,
      insert: markerFor(type, 1, false),
    }));
  }
  const items = written.map((line) => parseListLine(line.text));
  if (items.every((item) => item?.type === type)) {
    return rewriteLineStarts(state, written, (_line, index) => ({
      remove: items[index]?.contentFrom ?? 0,
      insert: "",
    }));
  }
  // Numbers count up per nesting depth, starting again below a shallower item.
  const counters = new Map<number, number>();
  return rewriteLineStarts(state, written, (line, index) => {
    const item = items[index] ?? null;
    const indent = item?.indent ?? 0;
    for (const depth of [...counters.keys()]) if (depth > indent) counters.delete(depth);
    const number = (counters.get(indent) ?? 0) + 1;
    counters.set(indent, number);
    const checked =
      item?.type === "task" && checkedPattern.test(line.text.slice(0, item.contentFrom));
    if (item !== null) {
      return {
        remove: item.contentFrom,
        insert: line.text.slice(0, item.indent) + markerFor(type, number, checked),
      };
    }
    const remove = Math.max(plainContentOffset(line.text), leadingWhitespace(line.text).length);
    return { remove, insert: markerFor(type, number, false) };
  });
}

interface SelectedItems {
  readonly first: { readonly line: Line; readonly item: ListLine };
  readonly lines: readonly Line[];
}

function selectedItems(state: EditorState): SelectedItems | string {
  const lines = selectedLines(state).filter((line) => !isBlank(line.text));
  for (const line of lines) {
    const item = parseListLine(line.text);
    if (item !== null) return { first: { line, item }, lines };
  }
  return reasons.placeCaretInList;
}

/** The nearest item above `line` that is shallower than `indent` or level with it. */
function itemAbove(state: EditorState, line: Line, indent: number): ListLine | null {
  const stop = Math.max(1, line.number - listLookBehind);
  for (let n = line.number - 1; n >= stop; n -= 1) {
    const text = state.doc.line(n).text;
    if (isBlank(text)) continue;
    const item = parseListLine(text);
    if (item === null) {
      // Deeper text continues an item above; text at the list's own depth ends the list.
      if (leadingWhitespace(text).length > indent) continue;
      return null;
    }
    if (item.indent <= indent) return item;
  }
  return null;
}

/** Null when the selected items can be nested one level deeper, else the reason. */
export function indentRefusal(state: EditorState): string | null {
  const found = selectedItems(state);
  if (typeof found === "string") return found;
  const above = itemAbove(state, found.first.line, found.first.item.indent);
  return above !== null && above.indent === found.first.item.indent
    ? null
    : reasons.firstItemCannotNest;
}

/** Null when the selected items can be lifted one level, else the reason. */
export function outdentRefusal(state: EditorState): string | null {
  const found = selectedItems(state);
  if (typeof found === "string") return found;
  return found.first.item.indent === 0 ? reasons.alreadyOuterLevel : null;
}

/** Nests the selected items under the item before the first of them. */
export function indentItems(state: EditorState): TransactionSpec | null {
  const found = selectedItems(state);
  if (typeof found === "string") return null;
  const { line, item } = found.first;
  const sibling = itemAbove(state, line, item.indent);
  if (sibling === null || sibling.indent !== item.indent) return null;
  // Nested content starts where the sibling's writing starts: past its marker and one blank.
  const step = sibling.markerEnd + 1 - sibling.indent;
  const pad = " ".repeat(step);
  return rewriteLineStarts(state, found.lines, () => ({ remove: 0, insert: pad }));
}

/** Lifts the selected items to the depth of their parent item. */
export function outdentItems(state: EditorState): TransactionSpec | null {
  const found = selectedItems(state);
  if (typeof found === "string") return null;
  const { line, item } = found.first;
  if (item.indent === 0) return null;
  const parent = itemAbove(state, line, item.indent - 1);
  const step = item.indent - (parent?.indent ?? 0);
  return rewriteLineStarts(state, found.lines, (each) => {
    const remove = Math.min(step, leadingWhitespace(each.text).length);
    return remove === 0 ? null : { remove, insert: "" };
  });
}
