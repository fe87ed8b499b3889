// Changes to a board as pure functions: each takes a board and answers the next one (or the same
// board when nothing changes). The editor calls these and commits what they answer.

import { checkWebAddress, youTubeVideo } from "./addresses";
import { isSettableColor } from "./colors";
import {
  cardFamily,
  checklistSize,
  checklistText,
  linkSize,
  minimumSizes,
  noteSize,
  videoSize,
} from "./cards";
import { newId } from "./ids";
import type { Board, CanvasEdge, CanvasNode, Side } from "./types";

export interface Point {
  readonly x: number;
  readonly y: number;
}

const placementGap = 40;
const nudge = 24;
const duplicateOffset = 32;

function takenIn(board: Board): (id: string) => boolean {
  const ids = new Set<string>([...board.nodes.map((n) => n.id), ...board.edges.map((e) => e.id)]);
  return (id) => ids.has(id);
}

/** The place of a new card's corner: centred on `centre`, or beside the board's cards. */
export function placeNewCard(
  board: Board,
  size: { width: number; height: number },
  centre: Point | null,
): Point {
  let x: number;
  let y: number;
  if (centre !== null) {
    x = Math.round(centre.x - size.width / 2);
    y = Math.round(centre.y - size.height / 2);
  } else if (board.nodes.length === 0) {
    x = 0;
    y = 0;
  } else {
    x = Math.max(...board.nodes.map((n) => n.x + n.width)) + placementGap;
    y = Math.min(...board.nodes.map((n) => n.y));
  }
  // A card exactly on top of another hides it: step aside until the place is free.
  const occupied = (px: number, py: number) =>
    board.nodes.some((n) => Math.abs(n.x - px) <= 1 && Math.abs(n.y - py) <= 1);
  while (occupied(x, y)) {
    x += nudge;
    y += nudge;
  }
  return { x, y };
}

export function addNote(
  board: Board,
  centre: Point | null,
  checklist = false,
): { board: Board; id: string } {
  const size = checklist ? checklistSize : noteSize;
  const place = placeNewCard(board, size, centre);
  const id = newId("node", takenIn(board));
  const node: CanvasNode = {
    id,
    type: "text",
    x: place.x,
    y: place.y,
    width: size.width,
    height: size.height,
    text: checklist ? checklistText : "",
  };
  return { board: { ...board, nodes: [...board.nodes, node] }, id };
}

export function addCard(
  board: Board,
  card: Omit<CanvasNode, "id" | "x" | "y">,
  centre: Point | null,
  corner?: Point,
): { board: Board; id: string } {
  const place = corner ?? placeNewCard(board, card, centre);
  const id = newId("node", takenIn(board));
  const node = { ...card, id, x: Math.round(place.x), y: Math.round(place.y) } as CanvasNode;
  return { board: { ...board, nodes: [...board.nodes, node] }, id };
}

/**
 * A link card for a pasted or dropped address: only addresses the rules allow (http and https,
 * no credentials, never this machine) make a card; null otherwise. Its corner is at the drop
 * point, or 200 left and 160 above the view's centre.
 */
export function addLinkCard(
  board: Board,
  address: string,
  ownHosts: readonly string[],
  viewCentre: Point,
  drop: Point | null,
): { board: Board; id: string } | null {
  const checked = checkWebAddress(address, ownHosts);
  if (!checked.ok) return null;
  const size = youTubeVideo(checked.url) !== null ? videoSize : linkSize;
  const corner = drop ?? { x: viewCentre.x - 200, y: viewCentre.y - 160 };
  return addCard(board, { type: "link", url: address.trim(), ...size }, null, corner);
}

export type ConnectResult =
  { readonly ok: true; readonly board: Board; readonly id: string } | { readonly ok: false };

function sameEnds(
  edge: CanvasEdge,
  from: string,
  fromSide: Side | undefined,
  to: string,
  toSide: Side | undefined,
): boolean {
  return (
    edge.fromNode === from &&
    edge.toNode === to &&
    edge.fromSide === fromSide &&
    edge.toSide === toSide
  );
}

/** A new connection: never from a card to itself, never a twin of another one. */
export function connect(
  board: Board,
  from: string,
  fromSide: Side | undefined,
  to: string,
  toSide: Side | undefined,
): ConnectResult {
  if (from === to) return { ok: false };
  const ids = new Set(board.nodes.map((n) => n.id));
  if (!ids.has(from) || !ids.has(to)) return { ok: false };
  if (board.edges.some((e) => sameEnds(e, from, fromSide, to, toSide))) return { ok: false };
  const id = newId("edge", takenIn(board));
  const edge: CanvasEdge = {
    id,
    fromNode: from,
    toNode: to,
    ...(fromSide !== undefined ? { fromSide } : {}),
    ...(toSide !== undefined ? { toSide } : {}),
    toEnd: "none",
  };
  return { ok: true, board: { ...board, edges: [...board.edges, edge] }, id };
}

/** Moves one end of a connection; its other fields stay. The same refusals as connecting. */
export function reconnect(
  board: Board,
  edgeId: string,
  from: string,
  fromSide: Side | undefined,
  to: string,
  toSide: Side | undefined,
): Board {
  const edge = board.edges.find((e) => e.id === edgeId);
  if (edge === undefined || from === to) return board;
  if (board.edges.some((e) => e.id !== edgeId && sameEnds(e, from, fromSide, to, toSide)))
    return board;
  const { fromSide: _f, toSide: _t, ...rest } = edge;
  const next: CanvasEdge = {
    ...rest,
    fromNode: from,
    toNode: to,
    ...(fromSide !== undefined ? { fromSide } : {}),
    ...(toSide !== undefined ? { toSide } : {}),
  };
  return { ...board, edges: board.edges.map((e) => (e.id === edgeId ? next : e)) };
}

/** Arrow heads as drawn: at the end unless it says "none", at the start only when asked. */
export function edgeArrows(edge: CanvasEdge): { start: boolean; end: boolean } {
  return { start: edge.fromEnd === "arrow", end: edge.toEnd !== "none" };
}

export function updateNodes(
  board: Board,
  change: (node: CanvasNode) => CanvasNode,
  ids: ReadonlySet<string>,
): Board {
  let changed = false;
  const nodes = board.nodes.map((node) => {
    if (!ids.has(node.id)) return node;
    const next = change(node);
    if (next !== node) changed = true;
    return next;
  });
  return changed ? { ...board, nodes } : board;
}

/** Positions are stored as whole numbers. */
export function moveTo(board: Board, positions: ReadonlyMap<string, Point>): Board {
  return updateNodes(
    board,
    (node) => {
      const p = positions.get(node.id);
      if (p === undefined) return node;
      const x = Math.round(p.x);
      const y = Math.round(p.y);
      return x === node.x && y === node.y ? node : { ...node, x, y };
    },
    new Set(positions.keys()),
  );
}

export function moveBy(board: Board, ids: ReadonlySet<string>, dx: number, dy: number): Board {
  return updateNodes(board, (n) => ({ ...n, x: n.x + dx, y: n.y + dy }), ids);
}

/** How far the arrow keys move the selection. */
export function arrowStep(snapping: boolean, alt: boolean, shift: boolean): number {
  const base = snapping && !alt ? 20 : 5;
  return shift ? base * 4 : base;
}

/** The axis a Shift-drag keeps to: that of the larger first movement. */
export function constrainedDelta(dx: number, dy: number): Point {
  return Math.abs(dx) >= Math.abs(dy) ? { x: dx, y: 0 } : { x: 0, y: dy };
}

export function snapValue(value: number, grid: number): number {
  return Math.round(value / grid) * grid;
}

/** A size within the card's minimum; images keep their aspect ratio. */
export function constrainSize(
  node: CanvasNode,
  width: number,
  height: number,
): { width: number; height: number } {
  if (node.type === "file" && cardFamily(node.file ?? "") === "image") {
    const ratio = node.height > 0 && node.width > 0 ? node.height / node.width : 1;
    const w = Math.max(minimumSizes.imageWidth, Math.round(width));
    return { width: w, height: Math.max(1, Math.round(w * ratio)) };
  }
  const min = node.type === "text" ? minimumSizes.note : minimumSizes.other;
  return {
    width: Math.max(min.width, Math.round(width)),
    height: Math.max(min.height, Math.round(height)),
  };
}

export function resize(
  board: Board,
  id: string,
  box: { x: number; y: number; width: number; height: number },
): Board {
  return updateNodes(
    board,
    (node) => {
      if (node.type === "foreign") return node;
      const size = constrainSize(node, box.width, box.height);
      const x = Math.round(box.x);
      const y = Math.round(box.y);
      if (x === node.x && y === node.y && size.width === node.width && size.height === node.height)
        return node;
      return { ...node, x, y, ...size };
    },
    new Set([id]),
  );
}

export function setText(board: Board, id: string, text: string): Board {
  return updateNodes(
    board,
    (n) => (n.type !== "text" || n.text === text ? n : { ...n, text }),
    new Set([id]),
  );
}

/** Copies of the selected cards 32 right and 32 down, with the connections among them. */
export function duplicate(board: Board, ids: ReadonlySet<string>): { board: Board; ids: string[] } {
  const taken = takenIn(board);
  const used = new Set<string>();
  const isTaken = (id: string) => taken(id) || used.has(id);
  const mapping = new Map<string, string>();
  const copies: CanvasNode[] = [];
  for (const node of board.nodes) {
    // A card the Studio cannot read has no copy it could write.
    if (!ids.has(node.id) || node.type === "foreign") continue;
    const id = newId("node", isTaken);
    used.add(id);
    mapping.set(node.id, id);
    copies.push({ ...node, id, x: node.x + duplicateOffset, y: node.y + duplicateOffset });
  }
  const edgeCopies: CanvasEdge[] = [];
  for (const edge of board.edges) {
    const from = mapping.get(edge.fromNode);
    const to = mapping.get(edge.toNode);
    if (from === undefined || to === undefined) continue;
    const id = newId("edge", isTaken);
    used.add(id);
    edgeCopies.push({ ...edge, id, fromNode: from, toNode: to });
  }
  if (copies.length === 0) return { board, ids: [] };
  return {
    board: { ...board, nodes: [...board.nodes, ...copies], edges: [...board.edges, ...edgeCopies] },
    ids: [...mapping.values()],
  };
}

/** Removes the selected cards and connections and every connection touching a removed card. */
export function remove(
  board: Board,
  nodeIds: ReadonlySet<string>,
  edgeIds: ReadonlySet<string>,
): Board {
  if (nodeIds.size === 0 && edgeIds.size === 0) return board;
  return {
    ...board,
    nodes: board.nodes.filter((n) => !nodeIds.has(n.id)),
    edges: board.edges.filter(
      (e) => !edgeIds.has(e.id) && !nodeIds.has(e.fromNode) && !nodeIds.has(e.toNode),
    ),
  };
}

/** Sets (a preset or "#" and six hex digits) or clears (null) the colour of cards. */
export function setColor(board: Board, ids: ReadonlySet<string>, color: string | null): Board {
  if (color !== null && !isSettableColor(color)) return board;
  return updateNodes(
    board,
    (node) => {
      if (node.type === "foreign") return node;
      if (color === null) {
        if (node.color === undefined) return node;
        const { color: _drop, ...rest } = node;
        return rest;
      }
      return node.color === color ? node : { ...node, color };
    },
    ids,
  );
}

const checklistLine = /^(\s*[-*+]\s+\[)([ xX])(\]\s)/;

/** The line numbers (from 0) of checklist items outside fenced code. */
export function checklistLines(text: string): number[] {
  const lines = text.split("\n");
  const found: number[] = [];
  let fence: string | null = null;
  lines.forEach((line, index) => {
    const marker = /^\s*(`{3,}|~{3,})/.exec(line)?.[1];
    if (marker !== undefined) {
      if (fence === null) fence = marker[0]!;
      else if (marker[0] === fence) fence = null;
      return;
    }
    if (fence === null && checklistLine.test(line + " ")) found.push(index);
  });
  return found;
}

/** Flips the one character between the brackets of the checklist item on `line`. */
export function toggleChecklist(text: string, line: number): string {
  if (!checklistLines(text).includes(line)) return text;
  const lines = text.split("\n");
  const current = lines[line]!;
  lines[line] = (current + " ")
    .replace(
      checklistLine,
      (_all, open: string, mark: string, close: string) =>
        `${open}${mark === " " ? "x" : " "}${close}`,
    )
    .slice(0, current.length);
  return lines.join("\n");
}
