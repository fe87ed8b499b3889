// Line breaks of a document as the writer's file has them. The editor works on lines; the file
// may mix CRLF and LF (and carry a stray bare CR). We keep the dominant ending for new lines and
// remember every break that differs from it, so an unchanged document is written back byte for
// byte and an edited one keeps each surviving odd break.

export type LineEnding = "\n" | "\r\n";
export type BreakText = "\n" | "\r\n" | "\r";

/** A break that differs from the dominant ending: the offset of its "\n" in the editor's text. */
export interface OddBreak {
  readonly pos: number;
  readonly text: BreakText;
}

export interface SplitText {
  /** The text with every break written as a single "\n", as the editor holds it. */
  readonly content: string;
  readonly lineEnding: LineEnding;
  /** Sorted by position. */
  readonly oddBreaks: readonly OddBreak[];
}

// The same split the editor's text model uses: CRLF, a bare CR or a bare LF each end a line.
const breakPattern = /\r\n?|\n/g;

/** CRLF when CRLF breaks are at least as frequent as bare LF ones (and there is one), else LF. */
export function dominantEnding(text: string): LineEnding {
  let crlf = 0;
  let lf = 0;
  for (const match of text.matchAll(breakPattern)) {
    if (match[0] === "\r\n") crlf += 1;
    else if (match[0] === "\n") lf += 1;
  }
  return crlf > 0 && crlf >= lf ? "\r\n" : "\n";
}

export function splitLineBreaks(text: string): SplitText {
  const lineEnding = dominantEnding(text);
  const oddBreaks: OddBreak[] = [];
  let content = "";
  let last = 0;
  for (const match of text.matchAll(breakPattern)) {
    const index = match.index;
    content += text.slice(last, index);
    const breakText = match[0] as BreakText;
    if (breakText !== lineEnding) oddBreaks.push({ pos: content.length, text: breakText });
    content += "\n";
    last = index + breakText.length;
  }
  content += text.slice(last);
  return { content, lineEnding, oddBreaks };
}

/**
 * Writes the editor's text back with its breaks: `slice(from, to, separator)` returns the text
 * between two offsets with every line break written as `separator`.
 */
export function joinLineBreaks(
  length: number,
  slice: (from: number, to: number, separator: string) => string,
  lineEnding: LineEnding,
  oddBreaks: readonly OddBreak[],
): string {
  if (oddBreaks.length === 0) return slice(0, length, lineEnding);
  const parts: string[] = [];
  let from = 0;
  for (const odd of oddBreaks) {
    parts.push(slice(from, odd.pos, lineEnding), odd.text);
    from = odd.pos + 1;
  }
  parts.push(slice(from, length, lineEnding));
  return parts.join("");
}

/** For plain strings (tests, measurements): the same as the editor's serialisation. */
export function joinString(
  content: string,
  lineEnding: LineEnding,
  oddBreaks: readonly OddBreak[],
): string {
  return joinLineBreaks(
    content.length,
    (from, to, separator) => content.slice(from, to).split("\n").join(separator),
    lineEnding,
    oddBreaks,
  );
}
