// The side-by-side display of a review: two read-only editors in a merge view, the changed lines
// marked, the change being looked at outlined and scrolled to. It shows text only; the changes it
// marks are the same line changes the review merges with.

import { Change, MergeView } from "@codemirror/merge";
import { EditorState, StateEffect, StateField, type Extension } from "@codemirror/state";
import { Decoration, EditorView, lineNumbers, type DecorationSet } from "@codemirror/view";
import { displayChanges, displayText, type DisplayChange, type SourceLine } from "./line-merge";

/** Lines [from, to) of one side marked as the change the writer is looking at. */
const setCurrentLines = StateEffect.define<{ from: number; to: number } | null>();

const currentLineMark = Decoration.line({ class: "review-current-line" });

const currentLines = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update(marks, tr) {
    let next = marks.map(tr.changes);
    for (const effect of tr.effects) {
      if (!effect.is(setCurrentLines)) continue;
      next = Decoration.none;
      const range = effect.value;
      if (range === null || range.to <= range.from) continue;
      const doc = tr.state.doc;
      const ranges = [];
      for (let line = range.from; line < range.to && line < doc.lines; line += 1)
        ranges.push(currentLineMark.range(doc.line(line + 1).from));
      next = Decoration.set(ranges);
    }
    return next;
  },
  provide: (field) => EditorView.decorations.from(field),
});

function sideExtensions(label: string, onPick: (line: number) => void): Extension {
  return [
    EditorState.readOnly.of(true),
    lineNumbers(),
    EditorView.lineWrapping,
    EditorView.contentAttributes.of({ "aria-label": label }),
    currentLines,
    EditorView.updateListener.of((update) => {
      if (!update.selectionSet) return;
      if (!update.transactions.some((tr) => tr.isUserEvent("select"))) return;
      const head = update.state.selection.main.head;
      onPick(update.state.doc.lineAt(head).number - 1);
    }),
  ];
}

const toChanges = (changes: readonly DisplayChange[]) =>
  changes.map((c) => new Change(c.fromA, c.toA, c.fromB, c.toB));

// The review already knows the changes between the two texts a merge view is built with; the
// view takes them instead of diffing the whole texts again. Any later diff (of edited ranges) is
// computed the same way the review computes its own.
let known: { a: string; b: string; changes: readonly DisplayChange[] } | null = null;

function override(a: string, b: string): readonly Change[] {
  const given = known;
  known = null;
  if (given !== null && given.a === a && given.b === b) return toChanges(given.changes);
  return toChanges(displayChanges(a, b));
}

/** The smallest replacement that turns `view`'s text into `text`, so the view keeps its place. */
export function replaceText(view: EditorView, text: string): void {
  const current = view.state.doc.toString();
  if (current === text) return;
  let start = 0;
  const max = Math.min(current.length, text.length);
  while (start < max && current.charCodeAt(start) === text.charCodeAt(start)) start += 1;
  let endCurrent = current.length;
  let endText = text.length;
  while (
    endCurrent > start &&
    endText > start &&
    current.charCodeAt(endCurrent - 1) === text.charCodeAt(endText - 1)
  ) {
    endCurrent -= 1;
    endText -= 1;
  }
  view.dispatch({ changes: { from: start, to: endCurrent, insert: text.slice(start, endText) } });
}

export function showCurrent(view: EditorView, range: { from: number; to: number } | null): void {
  const doc = view.state.doc;
  const effects: StateEffect<unknown>[] = [setCurrentLines.of(range)];
  if (range !== null) {
    const line = doc.line(Math.min(doc.lines, range.from + 1));
    effects.push(EditorView.scrollIntoView(line.from, { y: "center" }));
  }
  view.dispatch({ effects });
}

export interface MergeDisplayInput {
  readonly host: HTMLElement;
  readonly mine: readonly SourceLine[];
  readonly theirs: readonly SourceLine[];
  readonly mineLabel: string;
  readonly diskLabel: string;
  /** The changes between the two sides' display texts, when already known. */
  readonly changes?: readonly DisplayChange[];
  /** The writer put the caret on `line` (from 0) of a side. */
  readonly onPick?: (side: "mine" | "theirs", line: number) => void;
}

export function createMergeDisplay(input: MergeDisplayInput): MergeView {
  const pick = (side: "mine" | "theirs") => (line: number) => input.onPick?.(side, line);
  const a = displayText(input.mine);
  const b = displayText(input.theirs);
  known = input.changes === undefined ? null : { a, b, changes: input.changes };
  const view = new MergeView({
    a: { doc: a, extensions: sideExtensions(input.mineLabel, pick("mine")) },
    b: { doc: b, extensions: sideExtensions(input.diskLabel, pick("theirs")) },
    parent: input.host,
    gutter: true,
    highlightChanges: false,
    diffConfig: { override },
  });
  known = null;
  return view;
}
