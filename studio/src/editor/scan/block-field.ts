// The recognised blocks of an open document, kept up to date as it changes. A keystroke rescans
// only the top-level nodes around the change: walking on from the change, the first node that
// the parser produced exactly as before (same kind, same mapped range, text untouched) ends the
// rescan, because everything after it parses the same way. Blocks elsewhere are only moved.
// Past the parsed part of a long document nothing is known yet; it is scanned as the parser
// reaches it.

import { ensureSyntaxTree, syntaxTree } from "@codemirror/language";
import {
  RangeSet,
  RangeValue,
  StateField,
  type ChangeDesc,
  type EditorState,
  type Range,
  type Text,
  type Transaction,
} from "@codemirror/state";
import type { SyntaxNode, Tree } from "@lezer/common";
import type { BlockKind, RecognisedBlock } from "../surface/block-kinds";
import { classifyTopLevel, scanLengthLimit, type TextReader } from "./block-scan";

/** One recognised block as the field keeps it; its range is the range it is stored under. */
export class BlockSpan extends RangeValue {
  constructor(
    readonly kind: BlockKind,
    readonly source: string,
    readonly info: string,
  ) {
    super();
  }

  override eq(other: RangeValue): boolean {
    return (
      other instanceof BlockSpan &&
      other.kind === this.kind &&
      other.source === this.source &&
      other.info === this.info
    );
  }
}

export interface BlockScanState {
  readonly blocks: RangeSet<BlockSpan>;
  /** Blocks before this offset are known; the parser has not reached past it yet. */
  readonly coveredTo: number;
  /** The document is past the scan limit: it has no blocks. */
  readonly skipped: boolean;
  /** What the last transaction rescanned: every block, a region of the new text, or nothing. */
  readonly rescanned: "all" | { readonly from: number; readonly to: number } | null;
}

export function docReader(doc: Text): TextReader {
  return {
    slice: (from, to) => doc.sliceString(from, to),
    lineStart: (pos) => doc.lineAt(pos).from,
    lineEnd: (pos) => doc.lineAt(pos).to,
  };
}

function spanOf(block: RecognisedBlock): Range<BlockSpan> {
  return new BlockSpan(block.kind, block.source, block.info).range(block.from, block.to);
}

/** How far past an edit the parse is taken before the scan reads the edited blocks. */
const parseAheadOfEdit = 20_000;
/** The most time a keystroke may spend catching the parse up with the edit. */
const editParseBudgetMs = 150;

/** Where the known part of the tree ends: all of it when complete, else before its last node. */
function coverageOf(tree: Tree, docLength: number): number {
  if (tree.length >= docLength) return docLength;
  const last = tree.topNode.lastChild;
  return last === null ? 0 : Math.min(last.from, tree.length);
}

function scanNodes(first: SyntaxNode | null, to: number, reader: TextReader): Range<BlockSpan>[] {
  const found: Range<BlockSpan>[] = [];
  for (let node = first; node !== null && node.from < to; node = node.nextSibling) {
    const block = classifyTopLevel(node, reader);
    if (block !== null) found.push(spanOf(block));
  }
  return found;
}

function fullScan(state: EditorState): BlockScanState {
  const doc = state.doc;
  if (doc.length > scanLengthLimit)
    return { blocks: RangeSet.empty, coveredTo: 0, skipped: true, rescanned: "all" };
  const tree = syntaxTree(state);
  const coveredTo = coverageOf(tree, doc.length);
  const spans = scanNodes(tree.topNode.firstChild, coveredTo, docReader(doc));
  return { blocks: RangeSet.of(spans), coveredTo, skipped: false, rescanned: "all" };
}

/** True when the new tree's top-level `node` is the old tree's node, moved by the change. */
function parsedAsBefore(node: SyntaxNode, oldTree: Tree, changes: ChangeDesc): boolean {
  const oldFrom = changes.invertedDesc.mapPos(node.from, 1);
  const old = oldTree.topNode.childAfter(oldFrom);
  return (
    old !== null &&
    old.from === oldFrom &&
    old.to <= oldTree.length &&
    old.type === node.type &&
    changes.mapPos(old.to, 1) === node.to
  );
}

function changedRange(changes: ChangeDesc): { from: number; to: number } {
  let from = Number.POSITIVE_INFINITY;
  let to = -1;
  changes.iterChangedRanges((_fromA, _toA, fromB, toB) => {
    from = Math.min(from, fromB);
    to = Math.max(to, toB);
  });
  return { from, to };
}

/**
 * The tree to scan after a change. The editor's parse after a keystroke has a small time slice;
 * in a window short of time it can stop before the edited text, and the block being edited would
 * vanish from under the writer's caret until the parser catches up. So the parse is taken on
 * through the edit and a stretch after it (bounded, so the cost does not grow with the document).
 */
function treeThroughEdit(state: EditorState, dirtyTo: number, coveredTo: number): Tree {
  const tree = syntaxTree(state);
  const needed = Math.min(coveredTo, dirtyTo + parseAheadOfEdit);
  if (coverageOf(tree, state.doc.length) >= needed) return tree;
  return ensureSyntaxTree(state, needed, editParseBudgetMs) ?? tree;
}

function incrementalScan(value: BlockScanState, tr: Transaction): BlockScanState {
  const state = tr.state;
  const doc = state.doc;
  const oldTree = syntaxTree(tr.startState);
  const reader = docReader(doc);
  let blocks = value.blocks.map(tr.changes);
  // A fully scanned document stays fully scanned; a partial scan ends where the same node starts.
  let coveredTo =
    value.coveredTo >= tr.startState.doc.length
      ? doc.length
      : tr.changes.mapPos(value.coveredTo, -1);
  const dirty = tr.docChanged ? changedRange(tr.changes) : null;
  const tree = dirty === null ? syntaxTree(state) : treeThroughEdit(state, dirty.to, coveredTo);
  const reachable = coverageOf(tree, doc.length);
  let regionFrom = Number.POSITIVE_INFINITY;
  let regionTo = -1;

  if (dirty !== null) {
    // The node the change starts in (or the one before it), so merged and split nodes are seen.
    let node = tree.topNode.childBefore(dirty.from) ?? tree.topNode.firstChild;
    regionFrom = Math.min(node?.from ?? dirty.from, dirty.from);
    regionTo = Math.max(dirty.to, regionFrom);
    const found: Range<BlockSpan>[] = [];
    const limit = Math.min(coveredTo, reachable);
    for (; node !== null && node.from < limit; node = node.nextSibling) {
      const settled = node.from >= dirty.to && parsedAsBefore(node, oldTree, tr.changes);
      // A table reads the line above it, so it is read again even when parsed as before.
      if (!settled || node.name === "Table") {
        const block = classifyTopLevel(node, reader);
        if (block !== null) found.push(spanOf(block));
        regionTo = Math.max(regionTo, node.to);
      }
      if (settled) break;
    }
    blocks = blocks.update({
      add: found,
      filterFrom: regionFrom,
      filterTo: regionTo,
      filter: (from, to) => to < regionFrom || from > regionTo,
    });
  }

  if (reachable < coveredTo) {
    // The parser knows less than before (a large change): forget what it has not reached.
    const keepTo = reachable;
    blocks = blocks.update({
      filterFrom: keepTo,
      filterTo: doc.length,
      filter: (_f, to) => to <= keepTo,
    });
    coveredTo = reachable;
  } else if (reachable > coveredTo) {
    let first = tree.topNode.childAfter(coveredTo);
    // A node starting before the covered end was read with the change above.
    if (first !== null && first.from < coveredTo) first = first.nextSibling;
    const found = scanNodes(first, reachable, reader);
    blocks = blocks.update({ add: found });
    regionFrom = Math.min(regionFrom, coveredTo);
    regionTo = Math.max(regionTo, reachable);
    coveredTo = reachable;
  }
  const rescanned = regionTo >= 0 ? { from: regionFrom, to: regionTo } : null;
  return { blocks, coveredTo, skipped: false, rescanned };
}

export const blockScanField = StateField.define<BlockScanState>({
  create: fullScan,
  update(value, tr) {
    const docLength = tr.state.doc.length;
    if (docLength > scanLengthLimit) {
      return value.skipped && value.rescanned === null
        ? value
        : {
            blocks: RangeSet.empty,
            coveredTo: 0,
            skipped: true,
            rescanned: value.skipped ? null : "all",
          };
    }
    if (value.skipped) return fullScan(tr.state);
    if (!tr.docChanged && syntaxTree(tr.state) === syntaxTree(tr.startState)) {
      return value.rescanned === null ? value : { ...value, rescanned: null };
    }
    return incrementalScan(value, tr);
  },
});

function toBlock(from: number, to: number, span: BlockSpan): RecognisedBlock {
  return { kind: span.kind, from, to, source: span.source, info: span.info };
}

/** Every recognised block of the document, in order. */
export function recognisedBlocks(state: EditorState): RecognisedBlock[] {
  const blocks: RecognisedBlock[] = [];
  const field = state.field(blockScanField, false);
  field?.blocks.between(0, state.doc.length, (from, to, span) => {
    blocks.push(toBlock(from, to, span));
  });
  return blocks;
}

/** The recognised block covering `pos` (its ends included), if any. */
export function blockAt(state: EditorState, pos: number): RecognisedBlock | null {
  let found: RecognisedBlock | null = null;
  state.field(blockScanField, false)?.blocks.between(pos, pos, (from, to, span) => {
    found = toBlock(from, to, span);
    return false;
  });
  return found;
}
