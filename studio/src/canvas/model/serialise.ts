// Writing a board back as JSON Canvas: the root's unknown fields first, then the cards and the
// connections, each with its unknown fields and then its own values over them. Before anything
// is handed to a save, the text is read back; a board that does not survive that is never
// written.

import { readTexts } from "../messages";
import { parseCanvas } from "./parse";
import {
  edgeFieldOrder,
  nodeFieldOrder,
  type Board,
  type CanvasEdge,
  type CanvasNode,
  type JsonObject,
  type PassThrough,
} from "./types";

function ordered<T extends object>(
  value: T,
  order: readonly (keyof T & string)[],
  extra: JsonObject | undefined,
): Record<string, unknown> {
  const out: Record<string, unknown> = { ...extra };
  for (const key of order) {
    const field = value[key];
    if (field !== undefined) out[key] = field;
    else delete out[key];
  }
  return out;
}

export function serialiseCanvas(board: Board, passThrough: PassThrough): string {
  const root: Record<string, unknown> = { ...passThrough.root };
  delete root["nodes"];
  delete root["edges"];
  root["nodes"] = board.nodes.map((node: CanvasNode) =>
    ordered(node, nodeFieldOrder, passThrough.nodes.get(node.id)),
  );
  root["edges"] = board.edges.map((edge: CanvasEdge) =>
    ordered(edge, edgeFieldOrder, passThrough.edges.get(edge.id)),
  );
  return `${JSON.stringify(root, null, 2)}\n`;
}

export type VerifiedText =
  { readonly ok: true; readonly text: string } | { readonly ok: false; readonly reason: string };

/**
 * The text to save, read back first: it must parse, and parse to every card and connection of
 * the board without a warning, or the save does not happen.
 */
export function serialiseVerified(board: Board, passThrough: PassThrough): VerifiedText {
  let text: string;
  try {
    text = serialiseCanvas(board, passThrough);
  } catch (error) {
    const detail = error instanceof Error ? error.message : String(error);
    return { ok: false, reason: readTexts.verifyFailed(detail) };
  }
  const read = parseCanvas(text, board.path);
  if (!read.ok) return { ok: false, reason: readTexts.verifyFailed(read.reason) };
  const [warning] = read.value.warnings;
  if (warning !== undefined) return { ok: false, reason: readTexts.verifyFailed(warning) };
  if (
    read.value.board.nodes.length !== board.nodes.length ||
    read.value.board.edges.length !== board.edges.length
  )
    return { ok: false, reason: readTexts.verifyFailed(readTexts.notCanvas) };
  return { ok: true, text };
}
