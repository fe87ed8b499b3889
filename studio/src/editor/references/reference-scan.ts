// Finds the links and images of a document in its Markdown syntax tree and says what is wrong
// with each target. Reading the tree the language already keeps costs far less than matching
// the whole text again, and it knows what is code and what is a link.

import type { SyntaxNode, Tree } from "@lezer/common";
import type { Text } from "@codemirror/state";
import { classifyLinkTarget } from "./link-target";
import { referenceTexts } from "./messages";

export type ReferenceSeverity = "error" | "warning";

export interface ReferenceDiagnostic {
  readonly from: number;
  readonly to: number;
  readonly severity: ReferenceSeverity;
  readonly message: string;
}

/** Nodes whose text is never a link: their insides are not walked. */
const opaqueNodes = new Set([
  "FencedCode",
  "CodeBlock",
  "InlineCode",
  "HTMLBlock",
  "HTMLTag",
  "CommentBlock",
  "Comment",
  "FrontMatter",
]);

const namedReferences: Readonly<Record<string, string>> = {
  colon: ":",
  Tab: "\t",
  NewLine: "\n",
  amp: "&",
  lt: "<",
  gt: ">",
  quot: '"',
  apos: "'",
  sol: "/",
  bsol: "\\",
  period: ".",
  nbsp: "\u00a0",
};

const escapeOrReference =
  /\\([!-/:-@[-`{-~])|&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});/g;

function decodeReference(name: string): string | undefined {
  if (!name.startsWith("#")) return namedReferences[name];
  const hex = name[1] === "x" || name[1] === "X";
  const code = Number.parseInt(name.slice(hex ? 2 : 1), hex ? 16 : 10);
  return code === 0 || code > 0x10ffff ? "\ufffd" : String.fromCodePoint(code);
}

/**
 * The destination a Markdown reader sees in a written target: angle brackets taken off,
 * backslash escapes and character references resolved ("javascript&#58;x" is javascript:).
 */
export function markdownDestination(written: string): string {
  const bare =
    written.startsWith("<") && written.endsWith(">") && written.length >= 2
      ? written.slice(1, -1)
      : written;
  return bare.replace(
    escapeOrReference,
    (whole, escaped: string | undefined, reference: string | undefined) =>
      escaped ?? (reference !== undefined ? (decodeReference(reference) ?? whole) : whole),
  );
}

function targetDiagnostic(from: number, to: number, destination: string) {
  const target = classifyLinkTarget(destination);
  switch (target.kind) {
    case "rejected":
      return diagnostic(from, to, "error", referenceTexts.rejected(target.reason));
    case "absolute":
      return diagnostic(from, to, "warning", referenceTexts.absolute);
    case "empty":
      return diagnostic(from, to, "warning", referenceTexts.empty);
    default:
      return null;
  }
}

function diagnostic(
  from: number,
  to: number,
  severity: ReferenceSeverity,
  message: string,
): ReferenceDiagnostic {
  return { from, to, severity, message };
}

/** An inline link or image: its target (when written in parentheses) and its description. */
function checkInline(node: SyntaxNode, doc: Text, found: ReferenceDiagnostic[]): void {
  const marks = node.getChildren("LinkMark");
  const open = marks.find((mark) => doc.sliceString(mark.from, mark.to) === "(");
  if (open !== undefined) {
    const url = node.getChild("URL");
    const problem =
      url === null
        ? targetDiagnostic(node.from, node.to, "")
        : targetDiagnostic(
            url.from,
            url.to,
            markdownDestination(doc.sliceString(url.from, url.to)),
          );
    if (problem !== null) found.push(problem);
  }
  if (node.name !== "Image") return;
  const [opening, closing] = marks;
  if (opening === undefined || closing === undefined) return;
  if (doc.sliceString(opening.to, closing.from).trim() === "") {
    found.push(diagnostic(node.from, node.to, "warning", referenceTexts.imageWithoutDescription));
  }
}

/** A target standing alone: a reference definition "[x]: target" or an autolink "<target>". */
function checkDestination(node: SyntaxNode, doc: Text, found: ReferenceDiagnostic[]): void {
  const url = node.getChild("URL");
  if (url === null) return;
  const problem = targetDiagnostic(
    url.from,
    url.to,
    markdownDestination(doc.sliceString(url.from, url.to)),
  );
  if (problem !== null) found.push(problem);
}

/** Every reference problem in the part of the document the tree covers, in document order. */
export function scanReferences(tree: Tree, doc: Text): ReferenceDiagnostic[] {
  const found: ReferenceDiagnostic[] = [];
  tree.iterate({
    enter(ref) {
      if (opaqueNodes.has(ref.name)) return false;
      if (ref.name === "Link" || ref.name === "Image") checkInline(ref.node, doc, found);
      else if (ref.name === "LinkReference" || ref.name === "Autolink")
        checkDestination(ref.node, doc, found);
      return undefined;
    },
  });
  return found.sort((a, b) => a.from - b.from || a.to - b.to);
}
