// Where a position sits in the Markdown syntax tree: inside a fenced code block, inside any code,
// inside a link, URL or HTML. Lookups walk up from one position, so they cost the depth of the
// tree, never the length of the document.

import { ensureSyntaxTree, syntaxTree } from "@codemirror/language";
import type { EditorState } from "@codemirror/state";
import type { SyntaxNode, Tree } from "@lezer/common";

/** How long a command may wait for the parser to reach the caret before using what it has. */
const parseBudgetMs = 40;

// States whose parse could not reach a position in time: one wait per state is enough, the
// other commands evaluated for it take the tree as it stands.
const parseTimedOut = new WeakSet<EditorState>();

function treeUpTo(state: EditorState, pos: number): Tree {
  if (parseTimedOut.has(state)) return syntaxTree(state);
  const tree = ensureSyntaxTree(state, pos, parseBudgetMs);
  if (tree !== null) return tree;
  parseTimedOut.add(state);
  return syntaxTree(state);
}

function enclosing(node: SyntaxNode | null, names: ReadonlySet<string>): SyntaxNode | null {
  for (let at = node; at !== null; at = at.parent) if (names.has(at.name)) return at;
  return null;
}

/** The node named one of `names` that touches `pos` from either side. */
function touching(tree: Tree, pos: number, names: ReadonlySet<string>): SyntaxNode | null {
  return (
    enclosing(tree.resolveInner(pos, -1), names) ?? enclosing(tree.resolveInner(pos, 1), names)
  );
}

const fenced = new Set(["FencedCode"]);
const anyCode = new Set(["FencedCode", "CodeBlock", "InlineCode"]);
const notForMentions = new Set([
  "FencedCode",
  "CodeBlock",
  "InlineCode",
  "Link",
  "Image",
  "URL",
  "Autolink",
  "LinkReference",
  "HTMLTag",
  "HTMLBlock",
  "Comment",
  "CommentBlock",
  "ProcessingInstruction",
  "ProcessingInstructionBlock",
]);

/** The fenced code block the position is in, its fence lines included. */
export function fencedCodeAt(state: EditorState, pos: number): SyntaxNode | null {
  return touching(treeUpTo(state, pos), pos, fenced);
}

/** True when the character at `pos` lies in a code block or an inline code span. */
export function characterInCode(state: EditorState, pos: number): boolean {
  return enclosing(syntaxTree(state).resolveInner(pos + 1, -1), anyCode) !== null;
}

/** True when the character at `pos` lies in code, a link, a URL or HTML. */
export function characterInLinkCodeOrHtml(state: EditorState, pos: number): boolean {
  return enclosing(syntaxTree(state).resolveInner(pos + 1, -1), notForMentions) !== null;
}

/** The emphasis-like node named `name` around [from, to], if any. */
export function enclosingNode(
  state: EditorState,
  from: number,
  to: number,
  name: string,
): SyntaxNode | null {
  const names = new Set([name]);
  const tree = treeUpTo(state, to);
  const node = enclosing(tree.resolveInner(from, 1), names);
  return node !== null && node.to >= to ? node : null;
}
