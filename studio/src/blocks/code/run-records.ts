// The last result of each code block in an open document. A block is drawn anew whenever its
// source changes or the view switches, so its result is kept beside the document, at the
// position where the block starts, carried through edits, and picked up by the block's next
// drawing. Deleting the block (or its start) forgets it, so a block written later in its place
// starts without output. Results are never written into the text.

import {
  MapMode,
  RangeSet,
  type ChangeSet,
  RangeValue,
  StateEffect,
  StateField,
  type EditorState,
} from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import type { RunResult } from "../../runners/run-result";

export interface RunRecord {
  readonly result: RunResult;
  readonly ranSource: string;
}

class RecordMark extends RangeValue {
  override point = true;
  override startSide = -1;
  override mapMode = MapMode.TrackDel;
  constructor(readonly record: RunRecord) {
    super();
  }
  override eq(other: RangeValue): boolean {
    return other instanceof RecordMark && other.record === this.record;
  }
}

/** Keeps (or, with null, forgets) the result of the block starting at `at`. */
export const keepRunRecord = StateEffect.define<{ at: number; record: RunRecord | null }>({
  map: (value, changes) => ({ ...value, at: changes.mapPos(value.at, -1) }),
});

/**
 * Drops the records whose block start a change deletes. Mapping alone keeps a point that a
 * deletion begins at (the block's own "Delete block" removes exactly from its start), so that
 * case is read off the changes. A change that writes new text from the start is the block
 * rewriting itself (a new language, a table added after it): its result stays.
 */
function forgetDeletedBlocks(marks: RangeSet<RecordMark>, changes: ChangeSet) {
  const deleted: { from: number; to: number }[] = [];
  changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    if (toA > fromA && inserted.length === 0) deleted.push({ from: fromA, to: toA });
  });
  if (deleted.length === 0 || marks.size === 0) return marks;
  return marks.update({
    filter: (at) => !deleted.some((range) => range.from <= at && at < range.to),
  });
}

export const runRecordsField = StateField.define<RangeSet<RecordMark>>({
  create: () => RangeSet.empty,
  update(marks, tr) {
    marks = forgetDeletedBlocks(marks, tr.changes).map(tr.changes);
    for (const effect of tr.effects) {
      if (!effect.is(keepRunRecord)) continue;
      const { at, record } = effect.value;
      marks = marks.update({
        filterFrom: at,
        filterTo: at,
        filter: (from) => from !== at,
        add: record === null ? [] : [new RecordMark(record).range(at)],
      });
    }
    return marks;
  },
});

export function runRecordAt(state: EditorState, at: number): RunRecord | null {
  const marks = state.field(runRecordsField, false);
  if (marks === undefined) return null;
  let found: RunRecord | null = null;
  marks.between(at, at, (from, _to, mark) => {
    if (from !== at) return;
    found = mark.record;
    return false;
  });
  return found;
}

/**
 * Keeps a block's result in its view. The field joins the view's configuration the first time
 * a result is kept; documents without code results never carry it.
 */
export function storeRunRecord(view: EditorView, at: number, record: RunRecord | null): void {
  const effect = keepRunRecord.of({ at, record });
  if (view.state.field(runRecordsField, false) === undefined) {
    if (record === null) return;
    view.dispatch({ effects: StateEffect.appendConfig.of(runRecordsField) });
  }
  view.dispatch({ effects: effect });
}
