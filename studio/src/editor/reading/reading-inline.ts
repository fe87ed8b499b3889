// The words of a block as reading text: emphasis, strong, code, strikethrough, links and images
// drawn from the syntax tree, the Markdown marks left out. Everything is built as DOM nodes from
// the text, never as HTML, and links are shown, not followed.

import type { SyntaxNode } from "@lezer/common";

/** Marks that belong to the syntax and never to the words. */
const marks = new Set([
  "EmphasisMark",
  "CodeMark",
  "LinkMark",
  "StrikethroughMark",
  "HeaderMark",
  "QuoteMark",
  "ListMark",
  "TaskMarker",
  "URL",
  "LinkTitle",
  "LinkLabel",
  "Comment",
  "ProcessingInstruction",
]);

const leadingMarks = new Set(["HeaderMark", "QuoteMark", "ListMark", "TaskMarker"]);

const wrappers: Readonly<Record<string, string>> = {
  Emphasis: "em",
  StrongEmphasis: "strong",
  Strikethrough: "s",
  InlineCode: "code",
};

type Slice = (from: number, to: number) => string;

/** Appends the reading text of [from, to) of `node` to `parent`, skipping marks. */
export function appendInline(
  parent: Node,
  node: SyntaxNode,
  slice: Slice,
  from = node.from,
  to = node.to,
): void {
  let at = from;
  const text = (end: number) => {
    if (end > at) parent.appendChild(document.createTextNode(slice(at, end)));
  };
  for (let child = node.firstChild; child !== null; child = child.nextSibling) {
    if (child.to <= from || child.from >= to) continue;
    text(child.from);
    at = Math.max(at, child.to);
    const name = child.name;
    if (marks.has(name)) {
      // The blank after a line's leading mark ("# ", "> ", "- ") goes with the mark.
      if (leadingMarks.has(name) && slice(child.to, child.to + 1) === " ") at += 1;
      continue;
    }
    if (name === "HardBreak") {
      parent.appendChild(document.createElement("br"));
    } else if (name === "Escape") {
      parent.appendChild(document.createTextNode(slice(child.from + 1, child.to)));
    } else if (name === "Image") {
      const image = document.createElement("span");
      image.className = "reading-image";
      appendInline(image, child, slice);
      parent.appendChild(image);
    } else if (name === "Link" && child.getChild("URL") === null) {
      // A bracketed text that names no target ("[toc]", "[!note]") is text as written.
      parent.appendChild(document.createTextNode(slice(child.from, child.to)));
    } else if (name === "Link" || name === "Autolink") {
      const link = document.createElement("span");
      link.className = "reading-link";
      const url = child.getChild("URL");
      if (url !== null) link.title = slice(url.from, url.to);
      if (name === "Autolink") link.textContent = slice(child.from + 1, child.to - 1);
      else appendInline(link, child, slice);
      parent.appendChild(link);
    } else if (wrappers[name] !== undefined) {
      const element = document.createElement(wrappers[name]!);
      appendInline(element, child, slice);
      parent.appendChild(element);
    } else {
      appendInline(parent, child, slice);
    }
  }
  text(to);
}
