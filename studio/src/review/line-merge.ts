// The changes between the writer's version of a document and another version (the file on disk),
// line by line over the exact text, and the writer's version with some of those changes taken
// from the other side. Everything works on the original strings: the lines the writer keeps are
// copied byte for byte, their own line breaks included, so a review changes only what was taken.

/** How a line ends in the text: CRLF, a bare LF, a bare CR, or not at all (the last line). */
export type LineBreak = "\r\n" | "\n" | "\r" | "";

export interface SourceLine {
  readonly text: string;
  readonly lineBreak: LineBreak;
}

/**
 * One change: the writer's lines [fromMine, toMine) stand where the other version has the lines
 * [fromTheirs, toTheirs). Either range may be empty (an insertion or a deletion).
 */
export interface LineChunk {
  readonly fromMine: number;
  readonly toMine: number;
  readonly fromTheirs: number;
  readonly toTheirs: number;
}

export type ChunkChoice = "mine" | "theirs";

/**
 * The lines of `text`, split as the editor's text model splits them (CRLF, a bare CR or a bare
 * LF each end a line); the last one has no break (and is "" when the text ends with one).
 */
export function splitSourceLines(text: string): SourceLine[] {
  const lines: SourceLine[] = [];
  let start = 0;
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code === 10) {
      lines.push({ text: text.slice(start, i), lineBreak: "\n" });
      start = i + 1;
    } else if (code === 13) {
      const crlf = text.charCodeAt(i + 1) === 10;
      lines.push({ text: text.slice(start, i), lineBreak: crlf ? "\r\n" : "\r" });
      if (crlf) i += 1;
      start = i + 1;
    }
  }
  lines.push({ text: text.slice(start), lineBreak: "" });
  return lines;
}

/** The text of lines as the editor shows them, every break written as "\n". */
export function displayText(lines: readonly SourceLine[]): string {
  return lines.map((line) => line.text).join("\n");
}

/** CRLF when CRLF breaks are at least as frequent as bare LF ones (and there is one), else LF. */
export function dominantBreak(lines: readonly SourceLine[]): "\r\n" | "\n" {
  let crlf = 0;
  let lf = 0;
  for (const line of lines) {
    if (line.lineBreak === "\r\n") crlf += 1;
    else if (line.lineBreak === "\n") lf += 1;
  }
  return crlf > 0 && crlf >= lf ? "\r\n" : "\n";
}

// Two lines are the same when their text is, and both end or both do not end the text. Whether
// a line ends with CRLF or LF is not a change of its content: the writer's own break is kept.
// A line's text never holds a break, so one in front marks the unended last line.
function lineKey(line: SourceLine): string {
  return line.lineBreak === "" ? `\n${line.text}` : line.text;
}

/** Beyond this many differing lines the middle is one change rather than a precise diff. */
export const preciseDiffLimit = 2000;

/**
 * The changes between two lists of lines, smallest first (Myers' O(ND) algorithm over lines
 * after the common start and end are set aside). Differences that would need more than
 * `preciseDiffLimit` edits are reported as one change covering the differing middle.
 */
export function diffLines(mine: readonly SourceLine[], theirs: readonly SourceLine[]): LineChunk[] {
  // Lines are compared as small integers: equal keys share one number.
  const ids = new Map<string, number>();
  const code = (line: SourceLine) => {
    const key = lineKey(line);
    let id = ids.get(key);
    if (id === undefined) {
      id = ids.size;
      ids.set(key, id);
    }
    return id;
  };
  const a = Int32Array.from(mine, code);
  const b = Int32Array.from(theirs, code);
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) start += 1;
  let endA = a.length;
  let endB = b.length;
  while (endA > start && endB > start && a[endA - 1] === b[endB - 1]) {
    endA -= 1;
    endB -= 1;
  }
  if (start === endA && start === endB) return [];
  const script = editScript(a, b, start, endA, start, endB);
  if (script === null)
    return [{ fromMine: start, toMine: endA, fromTheirs: start, toTheirs: endB }];
  return script;
}

/**
 * Myers' greedy algorithm with the frontier of every step kept for the walk back. Returns null
 * when the difference needs more than `preciseDiffLimit` steps.
 */
function editScript(
  a: Int32Array,
  b: Int32Array,
  fromA: number,
  toA: number,
  fromB: number,
  toB: number,
): LineChunk[] | null {
  const n = toA - fromA;
  const m = toB - fromB;
  const max = Math.min(n + m, preciseDiffLimit);
  const offset = max + 1;
  let v = new Int32Array(2 * max + 3);
  const trace: Int32Array[] = [];
  let found = -1;
  for (let d = 0; d <= max && found < 0; d += 1) {
    trace.push(v.slice(offset - d - 1, offset + d + 2));
    const next = v;
    for (let k = -d; k <= d; k += 2) {
      let x: number;
      if (k === -d || (k !== d && v[offset + k - 1]! < v[offset + k + 1]!)) x = v[offset + k + 1]!;
      else x = v[offset + k - 1]! + 1;
      let y = x - k;
      while (x < n && y < m && a[fromA + x] === b[fromB + y]) {
        x += 1;
        y += 1;
      }
      next[offset + k] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
    v = next;
  }
  if (found < 0) return null;
  // Walk back from the end, collecting the steps that were not diagonal.
  const reversed: LineChunk[] = [];
  let x = n;
  let y = m;
  for (let d = found; d > 0; d -= 1) {
    const before = trace[d]!;
    // `before` holds the frontier of step d - 1 for k in [-d - 1, d + 1].
    const at = (k: number) => before[k + d + 1]!;
    const k = x - y;
    const down = k === -d || (k !== d && at(k - 1) < at(k + 1));
    const previousK = down ? k + 1 : k - 1;
    const previousX = at(previousK);
    const previousY = previousX - previousK;
    const stepX = down ? previousX : previousX + 1;
    const stepY = down ? previousY + 1 : previousY;
    // The diagonal from (stepX, stepY) to (x, y) is shared; the step itself is one line.
    reversed.push(
      down
        ? { fromMine: previousX, toMine: previousX, fromTheirs: previousY, toTheirs: stepY }
        : { fromMine: previousX, toMine: stepX, fromTheirs: previousY, toTheirs: previousY },
    );
    x = previousX;
    y = previousY;
  }
  const chunks: LineChunk[] = [];
  for (let i = reversed.length - 1; i >= 0; i -= 1) {
    const edit = reversed[i]!;
    const shifted = {
      fromMine: edit.fromMine + fromA,
      toMine: edit.toMine + fromA,
      fromTheirs: edit.fromTheirs + fromB,
      toTheirs: edit.toTheirs + fromB,
    };
    const last = chunks[chunks.length - 1];
    // Edits that touch join into one change: a replaced run of lines is one change, not two.
    if (
      last !== undefined &&
      last.toMine === shifted.fromMine &&
      last.toTheirs === shifted.fromTheirs
    )
      chunks[chunks.length - 1] = { ...last, toMine: shifted.toMine, toTheirs: shifted.toTheirs };
    else chunks.push(shifted);
  }
  return chunks;
}

/** The writer's text with each change resolved as chosen, and where each change now stands. */
export interface MergeResult {
  readonly text: string;
  readonly lines: readonly SourceLine[];
  /** Per change, its lines in the merged text ([from, to), possibly empty). */
  readonly ranges: readonly { readonly from: number; readonly to: number }[];
}

/**
 * The writer's lines with every change whose choice is "theirs" replaced by the other version's
 * lines. Untouched lines keep their exact text and break; taken lines end with the writer's
 * dominant break (the way the editor ends new lines), except a taken last line of the text,
 * which stays without one as it is on the other side.
 */
export function mergeLines(
  mine: readonly SourceLine[],
  theirs: readonly SourceLine[],
  chunks: readonly LineChunk[],
  choices: readonly ChunkChoice[],
): MergeResult {
  const ending = dominantBreak(mine);
  const lines: SourceLine[] = [];
  const ranges: { from: number; to: number }[] = [];
  let position = 0;
  chunks.forEach((chunk, index) => {
    for (let i = position; i < chunk.fromMine; i += 1) lines.push(mine[i]!);
    const from = lines.length;
    if (choices[index] === "theirs") {
      for (let i = chunk.fromTheirs; i < chunk.toTheirs; i += 1) {
        const line = theirs[i]!;
        lines.push(line.lineBreak === "" ? line : { text: line.text, lineBreak: ending });
      }
    } else {
      for (let i = chunk.fromMine; i < chunk.toMine; i += 1) lines.push(mine[i]!);
    }
    ranges.push({ from, to: lines.length });
    position = chunk.toMine;
  });
  for (let i = position; i < mine.length; i += 1) lines.push(mine[i]!);
  return { text: joinLines(lines), lines, ranges };
}

export function joinLines(lines: readonly SourceLine[]): string {
  let text = "";
  for (const line of lines) text += line.text + line.lineBreak;
  return text;
}

/** The merged text of two whole texts, for callers that hold strings. */
export function mergeTexts(
  mine: string,
  theirs: string,
  choose: (chunk: LineChunk, index: number) => ChunkChoice,
): string {
  const mineLines = splitSourceLines(mine);
  const theirLines = splitSourceLines(theirs);
  const chunks = diffLines(mineLines, theirLines);
  return mergeLines(mineLines, theirLines, chunks, chunks.map(choose)).text;
}

/** A change in character offsets of two display texts, as the side-by-side view wants them. */
export interface DisplayChange {
  readonly fromA: number;
  readonly toA: number;
  readonly fromB: number;
  readonly toB: number;
}

function lineStarts(lines: readonly SourceLine[]): number[] {
  const starts: number[] = [];
  let offset = 0;
  for (const line of lines) {
    starts.push(offset);
    offset += line.text.length + 1;
  }
  starts.push(offset);
  return starts;
}

/**
 * The line changes between two display texts (breaks written as "\n") as character ranges:
 * each change covers whole lines, with the break that ends its last line.
 */
export function displayChanges(a: string, b: string): DisplayChange[] {
  const linesA = splitSourceLines(a);
  const linesB = splitSourceLines(b);
  const startsA = lineStarts(linesA);
  const startsB = lineStarts(linesB);
  const clampA = (offset: number) => Math.min(offset, a.length);
  const clampB = (offset: number) => Math.min(offset, b.length);
  return diffLines(linesA, linesB).map((chunk) => ({
    fromA: clampA(startsA[chunk.fromMine]!),
    toA: clampA(startsA[chunk.toMine]!),
    fromB: clampB(startsB[chunk.fromTheirs]!),
    toB: clampB(startsB[chunk.toTheirs]!),
  }));
}

/**
 * The changes still open between the merged text and the other version, as character ranges of
 * their display texts: the changes whose writer's lines are kept. Taken changes read the same on
 * both sides. This is what `displayChanges` would find, without diffing again.
 */
export function openDisplayChanges(
  merged: MergeResult,
  theirs: readonly SourceLine[],
  chunks: readonly LineChunk[],
  choices: readonly ChunkChoice[],
): DisplayChange[] {
  const startsA = lineStarts(merged.lines);
  const startsB = lineStarts(theirs);
  const lengthA = startsA[startsA.length - 1]! - 1;
  const lengthB = startsB[startsB.length - 1]! - 1;
  const changes: DisplayChange[] = [];
  chunks.forEach((chunk, index) => {
    const range = merged.ranges[index];
    if (choices[index] === "theirs" || range === undefined) return;
    changes.push({
      fromA: Math.min(startsA[range.from]!, lengthA),
      toA: Math.min(startsA[range.to]!, lengthA),
      fromB: Math.min(startsB[chunk.fromTheirs]!, lengthB),
      toB: Math.min(startsB[chunk.toTheirs]!, lengthB),
    });
  });
  return changes;
}
