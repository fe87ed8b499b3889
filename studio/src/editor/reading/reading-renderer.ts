// A document drawn as a read-only page: the front-matter block and every privacy marker are
// removed first, then headings, paragraphs, lists, quotes, code, dividers and tables are drawn
// from the Markdown syntax tree. The full form draws recognised blocks with their widgets and
// indexes the headings; the lightweight form (Canvas card previews) does neither. A text too
// long to draw is shown as its source.

import type { SyntaxNode } from "@lezer/common";
import { withoutPrivacyMarkers } from "../private/private-ranges";
import { classifyTopLevel, scanLengthLimit, stringReader } from "../scan/block-scan";
import { blockRenderer, type BlockRenderContext } from "../surface/block-kinds";
import { writingParser } from "../surface/markdown-language";
import { viewTexts } from "../surface/messages";
import { sourceBox } from "../widgets/block-frame";
import { appendInline } from "./reading-inline";
import "./reading.css";

export interface ReadingHeading {
  readonly level: number;
  readonly text: string;
  /** The id of the heading's element in the drawn page. */
  readonly id: string;
}

export interface ReadingOptions {
  /** Draw recognised blocks with their kinds' renderers. */
  readonly widgets: boolean;
  /** Give headings ids and list them. */
  readonly headingsIndex: boolean;
}

export interface ReadingPage {
  readonly dom: HTMLElement;
  readonly headings: readonly ReadingHeading[];
  /** Cleans up what the drawn blocks hold (object addresses, players). */
  readonly destroy: () => void;
}

/** The text without its front-matter block and privacy markers, as the reading page shows it. */
export function readingText(text: string): string {
  const content = text.replace(/\r\n?/g, "\n");
  const lines = content.split("\n");
  let start = 0;
  if (lines[0]?.trimEnd() === "---") {
    const close = lines.findIndex((line, i) => i > 0 && line.trimEnd() === "---");
    if (close > 0) start = close + 1;
  }
  return withoutPrivacyMarkers(lines.slice(start).join("\n"));
}

interface Drawing {
  readonly options: ReadingOptions;
  readonly slice: (from: number, to: number) => string;
  readonly headings: ReadingHeading[];
  readonly cleanups: (() => void)[];
  readonly text: string;
  /** Set once the page is destroyed: blocks that finish drawing later clean up at once. */
  gone: boolean;
}

function element(tag: string, className?: string): HTMLElement {
  const made = document.createElement(tag);
  if (className !== undefined) made.className = className;
  return made;
}

function headingLevel(name: string): number {
  const match = /^(?:ATX|Setext)Heading(\d)$/.exec(name);
  return match === null ? 0 : Number(match[1]);
}

function drawTable(node: SyntaxNode, d: Drawing): HTMLElement {
  const table = element("table");
  const alignments: string[] = [];
  const delimiter = node.getChild("TableDelimiter");
  if (delimiter !== null) {
    for (const cell of d.slice(delimiter.from, delimiter.to).split("|")) {
      const spec = cell.trim();
      if (spec === "") continue;
      const left = spec.startsWith(":");
      const right = spec.endsWith(":");
      alignments.push(left && right ? "center" : right ? "right" : left ? "left" : "");
    }
  }
  const head = element("thead");
  const body = element("tbody");
  for (let row = node.firstChild; row !== null; row = row.nextSibling) {
    if (row.name !== "TableHeader" && row.name !== "TableRow") continue;
    const tr = element("tr");
    let column = 0;
    for (let cell = row.firstChild; cell !== null; cell = cell.nextSibling) {
      if (cell.name !== "TableCell") continue;
      const td = element(row.name === "TableHeader" ? "th" : "td");
      const align = alignments[column];
      if (align) td.style.textAlign = align;
      appendInline(td, cell, d.slice);
      tr.append(td);
      column += 1;
    }
    (row.name === "TableHeader" ? head : body).append(tr);
  }
  table.append(head, body);
  return table;
}

function drawWidget(node: SyntaxNode, d: Drawing): HTMLElement | null {
  const block = classifyTopLevel(node, stringReader(d.text));
  if (block === null) return null;
  const renderer = blockRenderer(block.kind);
  const frame = element("div", "reading-block");
  frame.dataset.kind = block.kind;
  if (renderer === undefined) {
    frame.append(sourceBox(block.source));
    return frame;
  }
  const context: BlockRenderContext = {
    block,
    readOnly: true,
    documentText: () => d.text,
    replaceSource: () => undefined,
    revealOffset: () => undefined,
  };
  try {
    const rendered = renderer.render(context);
    if (rendered instanceof Promise) {
      frame.append(sourceBox(block.source));
      rendered.then(
        (done) => {
          if (d.gone) return done.destroy?.();
          frame.replaceChildren(done.dom);
          if (done.destroy !== undefined) d.cleanups.push(done.destroy);
        },
        () => undefined,
      );
    } else {
      frame.append(rendered.dom);
      if (rendered.destroy !== undefined) d.cleanups.push(rendered.destroy);
    }
  } catch {
    frame.replaceChildren(sourceBox(block.source));
  }
  return frame;
}

function drawBlock(node: SyntaxNode, d: Drawing, topLevel: boolean): HTMLElement | null {
  const name = node.name;
  if (topLevel && d.options.widgets) {
    const widget = drawWidget(node, d);
    if (widget !== null) return widget;
  }
  const level = headingLevel(name);
  if (level > 0) {
    const heading = element(`h${level}`);
    appendInline(heading, node, d.slice);
    if (d.options.headingsIndex) {
      heading.id = `reading-heading-${d.headings.length + 1}`;
      d.headings.push({ level, text: heading.textContent ?? "", id: heading.id });
    }
    return heading;
  }
  switch (name) {
    case "Paragraph": {
      const paragraph = element("p");
      appendInline(paragraph, node, d.slice);
      return paragraph;
    }
    case "Blockquote":
      return drawChildren(element("blockquote"), node, d);
    case "BulletList":
      return drawChildren(element("ul"), node, d);
    case "OrderedList":
      return drawChildren(element("ol"), node, d);
    case "ListItem":
      return drawChildren(element("li"), node, d);
    case "HorizontalRule":
      return element("hr");
    case "FencedCode":
    case "CodeBlock": {
      const pre = element("pre");
      const code = element("code");
      const text = node.getChild("CodeText");
      code.textContent = text === null ? "" : d.slice(text.from, text.to);
      pre.append(code);
      return pre;
    }
    case "Table":
      return drawTable(node, d);
    case "HTMLBlock": {
      // Markup written in a document is shown as the text it is, never run as HTML.
      const paragraph = element("p", "reading-html");
      paragraph.textContent = d.slice(node.from, node.to);
      return paragraph;
    }
    default:
      return null;
  }
}

function drawChildren(parent: HTMLElement, node: SyntaxNode, d: Drawing): HTMLElement {
  for (let child = node.firstChild; child !== null; child = child.nextSibling) {
    const drawn = drawBlock(child, d, false);
    if (drawn !== null) parent.append(drawn);
  }
  return parent;
}

export function renderReading(text: string, options: ReadingOptions): ReadingPage {
  const page = element("article", "reading-page");
  const content = readingText(text);
  if (content.length > scanLengthLimit) {
    const notice = element("p", "reading-page__notice");
    notice.setAttribute("role", "status");
    notice.textContent = viewTexts.longDocumentSource;
    page.append(notice, sourceBox(content));
    return { dom: page, headings: [], destroy: () => undefined };
  }
  const drawing: Drawing = {
    options,
    slice: (from, to) => content.slice(from, to),
    headings: [],
    cleanups: [],
    text: content,
    gone: false,
  };
  const tree = writingParser.parse(content);
  for (let node = tree.topNode.firstChild; node !== null; node = node.nextSibling) {
    const drawn = drawBlock(node, drawing, true);
    if (drawn !== null) page.append(drawn);
  }
  return {
    dom: page,
    headings: drawing.headings,
    destroy: () => {
      drawing.gone = true;
      for (const cleanup of drawing.cleanups.splice(0)) cleanup();
    },
  };
}

/** The lightweight form for Canvas card previews: no block widgets, no headings index. */
export function renderReadingPreview(text: string): HTMLElement {
  return renderReading(text, { widgets: false, headingsIndex: false }).dom;
}
