// The Markdown language re-parses a whole block on every keystroke inside it. A block (a run of
// non-blank lines) past the budget would make typing slow, so highlighting pauses for such a
// document; the text itself stays fully editable.

export const blockBudgetBytes = 88 * 1024;
/** A change at least this large (inserted plus removed characters) re-measures the budget. */
export const remeasureChangeSize = 4096;

const encoder = new TextEncoder();

/** The size in UTF-8 bytes of the largest run of non-blank lines. */
export function largestBlockBytes(content: string): number {
  let largest = 0;
  let blockStart = -1;
  let offset = 0;
  const finish = (end: number) => {
    if (blockStart < 0) return;
    // Cheap bound first: a block cannot have more bytes than three per UTF-16 unit.
    const length = end - blockStart;
    if (length * 3 > largest) {
      largest = Math.max(largest, encoder.encode(content.slice(blockStart, end)).length);
    }
    blockStart = -1;
  };
  for (const line of content.split("\n")) {
    if (line.trim() === "") finish(offset > 0 ? offset - 1 : 0);
    else if (blockStart < 0) blockStart = offset;
    offset += line.length + 1;
  }
  finish(content.length);
  return largest;
}

export function exceedsBlockBudget(content: string): boolean {
  return largestBlockBytes(content) > blockBudgetBytes;
}
