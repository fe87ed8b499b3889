// The editor's Markdown parse, cut into sections so that a keystroke costs the same in a long
// document as in a short one. The Markdown parser reuses unchanged blocks after an edit, but it
// still walks every top-level block of the document and rebuilds the document node on each
// parse. Here the document is split at places where Markdown's block structure starts afresh,
// each section is parsed on its own, and an edit parses only its own section again; the other
// sections' trees are taken over as they were.
//
// A section ends before a line that follows a blank line, starts at the left margin and cannot
// continue anything above it (no list marker or digit, no indentation), and only where the
// section's last block is closed (a fence or an HTML block that runs on is never cut). Which
// of those lines end sections depends on the lines' own text, so the same sections come back
// after an edit elsewhere and their trees can be reused.

import {
  NodeProp,
  NodeType,
  Parser,
  Tree,
  TreeFragment,
  type Input,
  type PartialParse,
} from "@lezer/common";
import type { MarkdownParser } from "@lezer/markdown";

/** Sections are at least this long (in characters) unless the document ends first. */
const minSectionLength = 2048;
/** One in this many candidate lines ends a section. */
const boundarySpacing = 4;

/** Marks a section node: true when the section was parsed whole (and may be reused). */
const sectionProp = new NodeProp<boolean>({ perNode: true });

/** The text of the line starting at `pos` (without its line break), read up to `end`. */
function lineText(input: Input, pos: number, end: number): string {
  if (pos >= end) return "";
  if (input.lineChunks) {
    const chunk = input.chunk(pos);
    const text = chunk === "\n" ? "" : chunk;
    return text.length > end - pos ? text.slice(0, end - pos) : text;
  }
  let text = "";
  for (let at = pos; at < end; at += 256) {
    const piece = input.read(at, Math.min(end, at + 256));
    const newline = piece.indexOf("\n");
    if (newline >= 0) return text + piece.slice(0, newline);
    text += piece;
  }
  return text;
}

/** True when a line following a blank line may start a section. */
function mayStartSection(text: string): boolean {
  return text !== "" && !/^[\s\-+*0-9]/.test(text);
}

function endsSection(text: string): boolean {
  let hash = text.length;
  for (let i = 0; i < Math.min(text.length, 48); i += 1) {
    hash = (Math.imul(hash, 31) + text.charCodeAt(i)) | 0;
  }
  return (hash >>> 0) % boundarySpacing === 0;
}

/** Where the section starting at `start` ends: the first boundary at least the minimum away. */
function sectionEnd(input: Input, start: number, end: number, after = start): number {
  let pos = start;
  let previousBlank = false;
  while (pos < end) {
    const text = lineText(input, pos, end);
    if (
      pos >= after + minSectionLength &&
      previousBlank &&
      mayStartSection(text) &&
      endsSection(text)
    )
      return pos;
    previousBlank = text.trim() === "";
    pos += text.length + 1;
  }
  return end;
}

/** True when the section's last block would run on into the text after it. */
function endsOpen(tree: Tree, input: Input, offset: number): boolean {
  const last = tree.topNode.lastChild;
  if (last === null) return false;
  const name = last.name;
  if (name === "FencedCode") return last.getChildren("CodeMark").length < 2;
  if (name !== "CommentBlock" && name !== "ProcessingInstructionBlock" && name !== "HTMLBlock")
    return false;
  const text = input.read(offset + last.from, offset + last.to);
  const lastLine = text.slice(text.lastIndexOf("\n") + 1);
  if (name === "CommentBlock") return !lastLine.includes("-->");
  if (name === "ProcessingInstructionBlock") return !lastLine.includes("?>");
  const first = text.trimStart();
  const raw = /^<(script|pre|style|textarea)[\s>]/i.exec(first);
  if (raw !== null) return !new RegExp(`</${raw[1]}>`, "i").test(lastLine);
  if (first.startsWith("<![CDATA[")) return !lastLine.includes("]]>");
  if (/^<![A-Za-z]/.test(first)) return !lastLine.includes(">");
  return false;
}

/** The part [from, to) of an input, seen as an input of its own. */
class SectionInput implements Input {
  readonly length: number;
  readonly lineChunks: boolean;

  constructor(
    private readonly input: Input,
    private readonly from: number,
    to: number,
  ) {
    this.length = to - from;
    this.lineChunks = input.lineChunks;
  }

  chunk(pos: number): string {
    const text = this.input.chunk(this.from + pos);
    return text.length > this.length - pos ? text.slice(0, this.length - pos) : text;
  }

  read(from: number, to: number): string {
    return this.input.read(this.from + from, this.from + to);
  }
}

class SectionedParse implements PartialParse {
  private readonly children: Tree[] = [];
  private readonly positions: number[] = [];
  private pos = 0;
  private current: { parse: PartialParse; start: number; end: number } | null = null;
  stoppedAt: number | null = null;

  constructor(
    private readonly inner: MarkdownParser,
    private readonly top: NodeType,
    private readonly input: Input,
    private readonly fragments: readonly TreeFragment[],
    private readonly end: number,
  ) {}

  get parsedPos(): number {
    return this.current === null ? this.pos : this.current.start + this.current.parse.parsedPos;
  }

  stopAt(pos: number): void {
    this.stoppedAt = pos;
    const current = this.current;
    if (current !== null && pos < current.end)
      current.parse.stopAt(Math.max(0, pos - current.start));
  }

  advance(): Tree | null {
    if (this.current !== null) return this.continueSection(this.current);
    const stop = Math.min(this.end, this.stoppedAt ?? this.end);
    if (this.pos >= stop) return this.finish();
    if (!this.reuse()) this.startSection(this.pos, sectionEnd(this.input, this.pos, this.end));
    return null;
  }

  private startSection(start: number, end: number): void {
    const parse = this.inner.startParse(
      new SectionInput(this.input, start, end),
      this.sectionFragments(start, end),
    );
    if (this.stoppedAt !== null && this.stoppedAt < end)
      parse.stopAt(Math.max(0, this.stoppedAt - start));
    this.current = { parse, start, end };
  }

  private continueSection(current: { parse: PartialParse; start: number; end: number }) {
    const tree = current.parse.advance();
    if (tree === null) return null;
    const whole = current.parse.stoppedAt === null || tree.length >= current.end - current.start;
    if (whole && current.end < this.end && endsOpen(tree, this.input, current.start)) {
      // The last block runs on: the section takes in everything up to a boundary after it.
      this.startSection(current.start, sectionEnd(this.input, current.end, this.end, current.end));
      return null;
    }
    this.current = null;
    const length = whole ? current.end - current.start : tree.length;
    this.children.push(
      new Tree(NodeType.none, tree.children, tree.positions, length, [[sectionProp, whole]]),
    );
    this.positions.push(current.start);
    this.pos = current.start + length;
    if (!whole) this.stoppedAt = this.pos;
    return null;
  }

  /** Takes over the previous parse's section at the current position, when it is unchanged. */
  private reuse(): boolean {
    const pos = this.pos;
    for (const fragment of this.fragments) {
      const startKept =
        pos === 0 ? fragment.from === 0 && !fragment.openStart : fragment.from <= pos - 2;
      if (!startKept || fragment.to <= pos) continue;
      const old = fragment.tree;
      const at = findSection(old, pos + fragment.offset);
      if (at < 0) return false;
      const section = old.children[at] as Tree;
      const end = pos + section.length;
      const endKept =
        end === this.end
          ? fragment.to >= end && !fragment.openEnd
          : end + 1 <= fragment.to - (fragment.openEnd ? 1 : 0);
      if (!endKept || end > this.end) return false;
      this.children.push(section);
      this.positions.push(pos);
      this.pos = end;
      return true;
    }
    return false;
  }

  /** The previous parse's trees, seen from inside the section [start, end). */
  private sectionFragments(start: number, end: number): TreeFragment[] {
    const inside: TreeFragment[] = [];
    for (const f of this.fragments) {
      const from = Math.max(f.from, start);
      const to = Math.min(f.to, end);
      if (to - from < 2) continue;
      inside.push(
        new TreeFragment(
          from - start,
          to - start,
          f.tree,
          f.offset + start,
          f.openStart || from > f.from,
          f.openEnd || to < f.to,
        ),
      );
    }
    return inside;
  }

  private finish(): Tree {
    return new Tree(this.top, this.children, this.positions, this.pos);
  }
}

/** The index of the whole section of a previous tree that starts at `pos`, or -1. */
function findSection(tree: Tree, pos: number): number {
  const positions = tree.positions;
  let low = 0;
  let high = positions.length - 1;
  while (low <= high) {
    const mid = (low + high) >> 1;
    const at = positions[mid]!;
    if (at === pos) {
      const child = tree.children[mid];
      return child instanceof Tree && child.prop(sectionProp) === true ? mid : -1;
    }
    if (at < pos) low = mid + 1;
    else high = mid - 1;
  }
  return -1;
}

export class SectionedMarkdownParser extends Parser {
  private readonly top: NodeType;

  constructor(private readonly inner: MarkdownParser) {
    super();
    const top = inner.nodeSet.types.find((type) => type.isTop);
    if (top === undefined) throw new TypeError("The Markdown parser has no document node");
    this.top = top;
  }

  override createParse(
    input: Input,
    fragments: readonly TreeFragment[],
    ranges: readonly { from: number; to: number }[],
  ): PartialParse {
    // Sections are cut only for a whole document; a parse of some ranges is the plain parse.
    if (ranges.length !== 1 || ranges[0]!.from !== 0 || ranges[0]!.to !== input.length)
      return this.inner.startParse(input, fragments, ranges);
    return new SectionedParse(this.inner, this.top, input, fragments, input.length);
  }
}
