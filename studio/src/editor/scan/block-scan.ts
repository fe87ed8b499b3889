// The block scan: which top-level parts of a document are drawn as widgets. It reads the Markdown
// syntax tree the editor already has, one top-level node at a time, so the surface can rescan
// only the nodes an edit touched. Anything that does not match a form exactly stays text.

import type { Input, SyntaxNode, Tree } from "@lezer/common";
import type { BlockKind, RecognisedBlock } from "../surface/block-kinds";
import { writingParser } from "../surface/markdown-language";
import { linkTargetExtension } from "../../vault/file-extension";

/** Past this many characters a document is not scanned at all. */
export const scanLengthLimit = 250000;
/** A block larger than this stays text. */
export const maxBlockLength = 80000;

/** Link targets with these extensions make a single-link paragraph a media block. */
export const mediaLinkExtensions: readonly string[] = [
  "pdf",
  "doc",
  "docx",
  "xls",
  "xlsx",
  "ppt",
  "pptx",
  "zip",
  "mp3",
  "mp4",
  "m4a",
  "wav",
  "ogg",
  "webm",
  "mov",
];

const mathInfos = new Set(["tavo-math", "math", "latex"]);
const jsonKinds = new Map<string, BlockKind>([
  ["tavo-chart", "chart"],
  ["tavo-wisp", "wisp"],
  ["tavo-quarry", "quarry"],
  ["tavo-canvas", "canvas"],
]);
const tableMetadataStart = "<!--tavo:table ";
const commentEnd = "-->";
const calloutMarker = /^\[![^\]\s]+\]/;

/** The text the scan reads; the editor's document and a plain string both provide it. */
export interface TextReader {
  slice(from: number, to: number): string;
  /** The start of the line holding `pos`. */
  lineStart(pos: number): number;
  /** The end of the line holding `pos` (before its line break). */
  lineEnd(pos: number): number;
}

export function stringReader(text: string): TextReader {
  return {
    slice: (from, to) => text.slice(from, to),
    lineStart: (pos) => text.lastIndexOf("\n", pos - 1) + 1,
    lineEnd: (pos) => {
      const end = text.indexOf("\n", pos);
      return end < 0 ? text.length : end;
    },
  };
}

function isJsonObject(text: string): boolean {
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === "object" && value !== null && !Array.isArray(value);
  } catch {
    return false;
  }
}

/** The fence's info string and body, or null when the closing fence is missing. */
function closedFence(node: SyntaxNode, source: string): { info: string; body: string } | null {
  let marks = 0;
  for (let child = node.firstChild; child !== null; child = child.nextSibling) {
    if (child.name === "CodeMark") marks += 1;
  }
  if (marks < 2) return null;
  const lines = source.split("\n");
  if (lines.length < 2) return null;
  const opening = lines[0]!.trim().replace(/^(`{3,}|~{3,})/, "");
  return { info: opening.trim(), body: lines.slice(1, -1).join("\n") };
}

function fenceKind(info: string, body: string): BlockKind {
  const language = (info.split(/\s/)[0] ?? "").toLowerCase();
  if (mathInfos.has(language)) return "math";
  if (language === "tavo-toc") return "toc";
  const jsonKind = jsonKinds.get(language);
  // A JSON block whose body is not an object is still a closed fence: a plain code block.
  if (jsonKind !== undefined && isJsonObject(body)) return jsonKind;
  return "code";
}

/** The target of a link or image node written inline ("[x](target)"), without title. */
function linkTarget(node: SyntaxNode, reader: TextReader): string | null {
  const url = node.getChild("URL");
  if (url === null) return null;
  let target = reader.slice(url.from, url.to);
  if (target.startsWith("<") && target.endsWith(">")) target = target.slice(1, -1);
  return target;
}

/** The kind of a paragraph that is exactly one link or image, if it is one of ours. */
function singleLinkKind(node: SyntaxNode, reader: TextReader, trimmed: string): BlockKind | null {
  const only = node.firstChild;
  if (only === null || only.nextSibling !== null) return null;
  if (reader.slice(only.from, only.to) !== trimmed) return null;
  const target = linkTarget(only, reader);
  if (target === null) return null;
  if (only.name === "Image") return "media";
  if (only.name !== "Link") return null;
  const extension = linkTargetExtension(target);
  if (extension === "canvas") return "canvas";
  return mediaLinkExtensions.includes(extension) ? "media" : null;
}

function paragraphKind(node: SyntaxNode, reader: TextReader, source: string): BlockKind | null {
  const trimmed = source.trim();
  if (trimmed.toLowerCase() === "[toc]") return "toc";
  const lines = source.split("\n");
  if (lines.length >= 2 && lines[0]!.trim() === "$$" && lines[lines.length - 1]!.trim() === "$$")
    return "math";
  return singleLinkKind(node, reader, trimmed);
}

/** The metadata line's start when `comment` is one that belongs to the table after it. */
function tableMetadataFrom(comment: SyntaxNode | null, table: SyntaxNode, reader: TextReader) {
  if (comment === null || comment.name !== "CommentBlock") return null;
  const from = reader.lineStart(comment.from);
  const line = reader.slice(from, reader.lineEnd(comment.from)).trim();
  if (reader.lineEnd(comment.from) + 1 !== reader.lineStart(table.from)) return null;
  if (!line.startsWith(tableMetadataStart) || !line.endsWith(commentEnd)) return null;
  const json = line.slice(tableMetadataStart.length, line.length - commentEnd.length);
  return isJsonObject(json) ? from : null;
}

function block(kind: BlockKind, from: number, to: number, source: string, info = "") {
  return to - from > maxBlockLength ? null : { kind, from, to, source, info };
}

/** What one top-level node of the document is, or null when it stays text. */
export function classifyTopLevel(node: SyntaxNode, reader: TextReader): RecognisedBlock | null {
  const name = node.name;
  if (name !== "FencedCode" && name !== "Paragraph" && name !== "Table" && name !== "Blockquote") {
    return null;
  }
  const from = reader.lineStart(node.from);
  const to = reader.lineEnd(Math.max(node.from, node.to - 1));
  // A node too large to draw is not read any further.
  if (to - from > maxBlockLength && name !== "Table") return null;
  const source = () => reader.slice(from, to);
  switch (name) {
    case "FencedCode": {
      const text = source();
      const fence = closedFence(node, text);
      return fence === null
        ? null
        : block(fenceKind(fence.info, fence.body), from, to, text, fence.info);
    }
    case "Paragraph": {
      const text = source();
      const kind = paragraphKind(node, reader, text);
      return kind === null ? null : block(kind, from, to, text);
    }
    case "Table": {
      const metadataFrom = tableMetadataFrom(node.prevSibling, node, reader) ?? from;
      if (to - metadataFrom > maxBlockLength) return null;
      return block("table", metadataFrom, to, reader.slice(metadataFrom, to));
    }
    default: {
      const text = source();
      const first = (text.split("\n", 1)[0] ?? "").replace(/^ {0,3}> ?/, "");
      return calloutMarker.test(first) ? block("callout", from, to, text) : null;
    }
  }
}

/** The recognised blocks among the top-level nodes overlapping [from, to), in order. */
export function scanTopLevel(
  tree: Tree,
  reader: TextReader,
  from = 0,
  to = tree.length,
): RecognisedBlock[] {
  const blocks: RecognisedBlock[] = [];
  let node = tree.topNode.childAfter(from);
  for (; node !== null && node.from < to; node = node.nextSibling) {
    const found = classifyTopLevel(node, reader);
    if (found !== null) blocks.push(found);
  }
  return blocks;
}

/**
 * A text handed to the parser one line at a time, as the editor hands it its document. (A plain
 * string is handed over as everything after a position, which costs a copy per line.)
 */
export function lineInput(text: string): Input {
  return {
    length: text.length,
    lineChunks: true,
    chunk(from) {
      if (text.charCodeAt(from) === 10) return "\n";
      const end = text.indexOf("\n", from);
      return text.slice(from, end < 0 ? text.length : end);
    },
    read: (from, to) => text.slice(from, to),
  };
}

/** Scans a whole text with the editor's parser; a text past the limit has no blocks. */
export function scanText(text: string): RecognisedBlock[] {
  if (text.length > scanLengthLimit) return [];
  return scanTopLevel(writingParser.parse(lineInput(text)), stringReader(text));
}
