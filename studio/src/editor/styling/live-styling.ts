// Markdown drawn as writing while it stays plain text: headings sized, emphasis, links, lists,
// quotes and dividers styled outside the source view, and the tokens classed in every view (the
// source view styles them as code). Only classes are added (and, in the reading view, markup
// hidden); the text is never changed. The syntax tree is read only for the visible part of the
// document, so the cost of a keystroke does not grow with its length.

import { syntaxTree } from "@codemirror/language";
import type { EditorState, Range } from "@codemirror/state";
import {
  Decoration,
  EditorView,
  ViewPlugin,
  type DecorationSet,
  type ViewUpdate,
} from "@codemirror/view";
import { getStyleTags, tagHighlighter, tags } from "@lezer/highlight";
import type { SyntaxNodeRef } from "@lezer/common";
import { drawsWidgets, viewModeField } from "../surface/view-mode";
import { readsAsSource } from "../views/view-behaviour";
import { frontMatterRange } from "./front-matter";
import "./styling.css";

/** Classes for the Markdown tokens; the view's styles decide what each looks like. */
export const markdownClasses = tagHighlighter([
  { tag: tags.heading, class: "cm-md-heading" },
  { tag: tags.emphasis, class: "cm-md-em" },
  { tag: tags.strong, class: "cm-md-strong" },
  { tag: tags.strikethrough, class: "cm-md-strike" },
  { tag: tags.link, class: "cm-md-link" },
  { tag: tags.url, class: "cm-md-url" },
  { tag: tags.monospace, class: "cm-md-code" },
  { tag: tags.processingInstruction, class: "cm-md-mark" },
  { tag: tags.quote, class: "cm-md-quote-text" },
  { tag: tags.list, class: "cm-md-list" },
  { tag: tags.contentSeparator, class: "cm-md-divider" },
  { tag: tags.comment, class: "cm-md-comment" },
  { tag: [tags.labelName, tags.string], class: "cm-md-label" },
  { tag: tags.escape, class: "cm-md-escape" },
]);

const lineClass = (name: string) => Decoration.line({ class: name });
const headingLines = [1, 2, 3, 4, 5, 6].map((level) => lineClass(`cm-md-h${level}`));
const quoteLine = lineClass("cm-md-quote");
const dividerLine = lineClass("cm-md-hr");
const codeLine = lineClass("cm-md-codeblock");
const frontMatterLine = lineClass("cm-md-frontmatter");
const hidden = Decoration.replace({});

/** The markup the reading view hides: the marks around the words, and link targets. */
const readingHidden = new Set([
  "HeaderMark",
  "EmphasisMark",
  "StrikethroughMark",
  "LinkMark",
  "URL",
  "LinkTitle",
  "QuoteMark",
]);

function headingLevel(name: string): number {
  const match = /^(?:ATX|Setext)Heading(\d)$/.exec(name);
  return match === null ? 0 : Number(match[1]);
}

interface Collector {
  readonly state: EditorState;
  /** Outside the source view: lines styled as writing. */
  readonly writing: boolean;
  readonly reading: boolean;
  readonly found: Range<Decoration>[];
  readonly from: number;
  readonly to: number;
}

/** Puts the line decoration on every visible line of [from, to]. */
function eachLine(c: Collector, from: number, to: number, decoration: Decoration): void {
  const doc = c.state.doc;
  let line = doc.lineAt(Math.max(from, c.from));
  const end = Math.min(to, c.to);
  for (;;) {
    c.found.push(decoration.range(line.from));
    if (line.to >= end || line.number >= doc.lines) break;
    line = doc.line(line.number + 1);
  }
}

/** Hides a mark and the blank that separates it from the text ("# ", "> "). */
function hideMark(c: Collector, node: SyntaxNodeRef): void {
  let to = node.to;
  if (
    (node.name === "HeaderMark" || node.name === "QuoteMark") &&
    c.state.sliceDoc(to, to + 1) === " "
  )
    to += 1;
  // A closing heading mark ("## Title ##") sits after a blank that stays.
  if (to > node.from) c.found.push(hidden.range(node.from, to));
}

const tokenMarks = new Map<string, Decoration>();

/** The token's class as a mark over its visible part (the classes of nested tokens add up). */
function markToken(c: Collector, node: SyntaxNodeRef): void {
  const rule = getStyleTags(node);
  const name = rule === null ? null : markdownClasses.style(rule.tags);
  if (name === null) return;
  const from = Math.max(node.from, c.from);
  const to = Math.min(node.to, c.to);
  if (from >= to) return;
  let mark = tokenMarks.get(name);
  if (mark === undefined) {
    mark = Decoration.mark({ class: name });
    tokenMarks.set(name, mark);
  }
  c.found.push(mark.range(from, to));
}

function visit(c: Collector, node: SyntaxNodeRef): void {
  markToken(c, node);
  if (!c.writing) return;
  const name = node.name;
  const level = headingLevel(name);
  if (level > 0) {
    eachLine(c, node.from, node.to, headingLines[level - 1]!);
  } else if (name === "Blockquote") {
    eachLine(c, node.from, node.to, quoteLine);
  } else if (name === "HorizontalRule") {
    eachLine(c, node.from, node.to, dividerLine);
  } else if (name === "FencedCode" || name === "CodeBlock") {
    eachLine(c, node.from, node.to, codeLine);
  } else if (c.reading && readingHidden.has(name)) {
    if (name !== "URL" || node.node.parent?.name === "Link") hideMark(c, node);
  } else if (c.reading && name === "CodeMark" && node.node.parent?.name === "InlineCode") {
    hideMark(c, node);
  }
}

/**
 * The decorations of the visible text. The tree is walked only where it overlaps what is on
 * screen (the editor's own highlighter walks every top-level block before the screen, which
 * grows with the document).
 */
function styling(view: EditorView): DecorationSet {
  const state = view.state;
  if (readsAsSource(state)) return Decoration.none;
  const mode = state.field(viewModeField);
  const writing = drawsWidgets(mode);
  const reading = mode === "reading";
  const found: Range<Decoration>[] = [];
  const tree = syntaxTree(state);
  const frontMatter = writing ? frontMatterRange(state.doc) : null;
  for (const { from, to } of view.visibleRanges) {
    let start = from;
    if (frontMatter !== null && from <= frontMatter.to) {
      // Front matter parses as a divider and a heading; it is neither.
      if (!reading) {
        eachLine(
          { state, writing, reading, found, from, to },
          frontMatter.from,
          frontMatter.to,
          frontMatterLine,
        );
      }
      start = frontMatter.to + 1;
      if (start > to) continue;
    }
    const c: Collector = { state, writing, reading, found, from: start, to };
    tree.iterate({ from: start, to, enter: (node) => visit(c, node) });
  }
  return Decoration.set(found, true);
}

const liveStyling = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = styling(view);
    }
    update(update: ViewUpdate) {
      const modeChanged =
        update.startState.field(viewModeField) !== update.state.field(viewModeField);
      if (
        update.docChanged ||
        update.viewportChanged ||
        modeChanged ||
        syntaxTree(update.startState) !== syntaxTree(update.state)
      ) {
        this.decorations = styling(update.view);
      }
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

export function liveMarkdownStyling() {
  return liveStyling;
}
