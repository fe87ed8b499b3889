// Which drawn blocks the writer collapsed. A collapsed block is remembered by the position where
// it starts, carried through edits; the mark lives with the open surface and is never stored.

import { RangeSet, RangeValue, StateEffect, StateField } from "@codemirror/state";

class CollapsedMark extends RangeValue {
  override point = true;
  override eq(other: RangeValue): boolean {
    return other instanceof CollapsedMark;
  }
}

const mark = new CollapsedMark();

/** Collapses the block starting at the position, or expands it when it is collapsed. */
export const toggleCollapsed = StateEffect.define<number>({
  map: (pos, changes) => changes.mapPos(pos),
});

export const collapsedBlocksField = StateField.define<RangeSet<CollapsedMark>>({
  create: () => RangeSet.empty,
  update(marks, tr) {
    marks = marks.map(tr.changes);
    for (const effect of tr.effects) {
      if (!effect.is(toggleCollapsed)) continue;
      const at = effect.value;
      if (isCollapsed(marks, at)) {
        marks = marks.update({ filterFrom: at, filterTo: at, filter: (from) => from !== at });
      } else {
        marks = marks.update({ add: [mark.range(at)] });
      }
    }
    return marks;
  },
});

export function isCollapsed(marks: RangeSet<CollapsedMark>, at: number): boolean {
  let found = false;
  marks.between(at, at, (from) => {
    if (from !== at) return;
    found = true;
    return false;
  });
  return found;
}
