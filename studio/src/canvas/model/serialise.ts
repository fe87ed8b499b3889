// Writing a board back as JSON Canvas: the root's unknown fields first, then the cards and the
// connections. An item read from the file keeps its keys in their order and its unknown fields,
// with the board's own values over the known ones; a card the Studio could not read is written
// as it was (moved, if the writer moved it), and the items it could not place go back where they
// were. Before anything is handed to a save, the text is read back; a board that does not
// survive that is never written.

import { readTexts } from "../messages";
import { parseCanvas } from "./parse";
import {
  edgeFieldOrder,
  nodeFieldOrder,
  type Board,
  type CanvasEdge,
  type CanvasNode,
  type HeldItem,
  type JsonObject,
  type PassThrough,
} from "./types";

const knownNodeFields: ReadonlySet<string> = new Set(nodeFieldOrder);
const knownEdgeFields: ReadonlySet<string> = new Set(edgeFieldOrder);

function merged<T extends object>(
  value: T,
  order: readonly (keyof T & string)[],
  known: ReadonlySet<string>,
  read: JsonObject | undefined,
): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  const own = value as Record<string, unknown>;
  if (read !== undefined)
    for (const [key, field] of Object.entries(read)) {
      if (!known.has(key)) out[key] = field;
      else if (own[key] !== undefined) out[key] = own[key];
    }
  for (const key of order) if (value[key] !== undefined && !(key in out)) out[key] = value[key];
  return out;
}

/** A card the Studio cannot read: as the file had it, with the position it was moved to. */
function foreign(node: CanvasNode, read: JsonObject | undefined): Record<string, unknown> {
  const out: Record<string, unknown> = { ...read };
  for (const key of ["x", "y"] as const) {
    const was = out[key];
    const asRead = typeof was === "number" && Number.isFinite(was) ? was : 0;
    if (node[key] !== asRead) out[key] = node[key];
  }
  return out;
}

/** The board's items with the held ones put back after the nearest surviving predecessor. */
function withHeld<T extends { id: string }>(
  items: readonly T[],
  held: readonly HeldItem[],
  write: (item: T) => unknown,
): unknown[] {
  if (held.length === 0) return items.map(write);
  const present = new Set(items.map((item) => item.id));
  const heldAfter = new Map<string | null, unknown[]>();
  for (const item of held) {
    const anchor = item.after.find((id) => present.has(id)) ?? null;
    const list = heldAfter.get(anchor) ?? [];
    list.push(item.value);
    heldAfter.set(anchor, list);
  }
  const out: unknown[] = [...(heldAfter.get(null) ?? [])];
  for (const item of items) {
    out.push(write(item));
    out.push(...(heldAfter.get(item.id) ?? []));
  }
  return out;
}

export function serialiseCanvas(board: Board, passThrough: PassThrough): string {
  const root: Record<string, unknown> = { ...passThrough.root };
  delete root["nodes"];
  delete root["edges"];
  root["nodes"] = withHeld(board.nodes, passThrough.heldNodes, (node: CanvasNode) => {
    const read = passThrough.nodes.get(node.id);
    if (node.type === "foreign") return foreign(node, read);
    return merged(node, nodeFieldOrder, knownNodeFields, read);
  });
  root["edges"] = withHeld(board.edges, passThrough.heldEdges, (edge: CanvasEdge) =>
    merged(edge, edgeFieldOrder, knownEdgeFields, passThrough.edges.get(edge.id)),
  );
  return `${JSON.stringify(root, null, 2)}\n`;
}

export type VerifiedText =
  { readonly ok: true; readonly text: string } | { readonly ok: false; readonly reason: string };

const withoutHeld = (passThrough: PassThrough): PassThrough => ({
  ...passThrough,
  heldNodes: [],
  heldEdges: [],
});

/**
 * The text to save, read back first: the board alone must parse to every card and connection
 * with no warning but the placeholders' own, and the whole text must bring back every held item
 * too, or the save does not happen.
 */
export function serialiseVerified(board: Board, passThrough: PassThrough): VerifiedText {
  let text: string;
  let boardOnly: string;
  try {
    text = serialiseCanvas(board, passThrough);
    boardOnly = serialiseCanvas(board, withoutHeld(passThrough));
  } catch (error) {
    const detail = error instanceof Error ? error.message : String(error);
    return { ok: false, reason: readTexts.verifyFailed(detail) };
  }
  const own = parseCanvas(boardOnly, board.path);
  if (!own.ok) return { ok: false, reason: readTexts.verifyFailed(own.reason) };
  const foreignIds = board.nodes.filter((node) => node.type === "foreign").map((node) => node.id);
  const stray = own.value.warnings.find(
    (warning) => !foreignIds.some((id) => warning.startsWith(`"${id}"`)),
  );
  if (stray !== undefined) return { ok: false, reason: readTexts.verifyFailed(stray) };
  const whole = parseCanvas(text, board.path);
  if (!whole.ok) return { ok: false, reason: readTexts.verifyFailed(whole.reason) };
  // A held twin whose first card was removed is read as a card next time: count them together.
  const back = whole.value;
  if (
    own.value.warnings.length !== foreignIds.length ||
    own.value.board.nodes.length !== board.nodes.length ||
    own.value.board.edges.length !== board.edges.length ||
    back.board.nodes.length + back.passThrough.heldNodes.length !==
      board.nodes.length + passThrough.heldNodes.length ||
    back.board.edges.length + back.passThrough.heldEdges.length !==
      board.edges.length + passThrough.heldEdges.length
  )
    return { ok: false, reason: readTexts.verifyFailed(readTexts.notCanvas) };
  return { ok: true, text };
}
