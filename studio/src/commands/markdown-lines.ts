// Reading one line of Markdown the way the block commands need it: its heading level, its list
// marker, and where the writing on it starts. Pure text functions, one line at a time.

export type ListType = "bullet" | "numbered" | "task";

export interface ListLine {
  readonly type: ListType;
  /** Leading whitespace, in characters. */
  readonly indent: number;
  /** Offset in the line where the item's writing starts (after marker and checkbox). */
  readonly contentFrom: number;
  /** Offset where the marker's own text ends, before the space that follows it. */
  readonly markerEnd: number;
}

const taskPattern = /^([ \t]*)([-*+]|\d{1,9}[.)])[ \t]+\[[ xX]\](?:[ \t]+|$)/;
const numberedPattern = /^([ \t]*)(\d{1,9}[.)])(?:[ \t]+|$)/;
const bulletPattern = /^([ \t]*)([-*+])(?:[ \t]+|$)/;
const headingPattern = /^ {0,3}(#{1,6})(?:[ \t]+|$)/;
const thematicBreak = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$/;

export function isBlank(text: string): boolean {
  return text.trim() === "";
}

export function parseListLine(text: string): ListLine | null {
  if (thematicBreak.test(text)) return null;
  const found: [ListType, RegExpExecArray | null][] = [
    ["task", taskPattern.exec(text)],
    ["numbered", numberedPattern.exec(text)],
    ["bullet", bulletPattern.exec(text)],
  ];
  for (const [type, match] of found) {
    if (match === null) continue;
    const indent = match[1]?.length ?? 0;
    return {
      type,
      indent,
      contentFrom: match[0].length,
      markerEnd: indent + (match[2]?.length ?? 0),
    };
  }
  return null;
}

/** 1 to 6 for an ATX heading line, else 0. */
export function headingLevel(text: string): number {
  return headingPattern.exec(text)?.[1]?.length ?? 0;
}

/** The line's writing without a heading marker or a list marker in front of it. */
export function plainContentOffset(text: string): number {
  const heading = headingPattern.exec(text);
  if (heading !== null) return heading[0].length;
  const list = parseListLine(text);
  if (list !== null) return list.contentFrom;
  return 0;
}

/** The leading whitespace of a line, as written. */
export function leadingWhitespace(text: string): string {
  return /^[ \t]*/.exec(text)?.[0] ?? "";
}
