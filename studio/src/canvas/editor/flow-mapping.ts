// The board as the node-graph view takes it. Unchanged cards keep their view objects from one
// board to the next, so the view redraws only what changed (a 2,000-card board stays cheap).

import type { Edge, Node, NodeHandle } from "@xyflow/react";
import { MarkerType, Position } from "@xyflow/react";
import { drawnColor } from "../model/colors";
import { edgeArrows } from "../model/edits";
import type { CanvasEdge, CanvasNode } from "../model/types";

export type CardData = { readonly card: CanvasNode };
export type CardFlowNode = Node<CardData, "card">;
export type LinkData = { readonly link: CanvasEdge };
export type LinkFlowEdge = Edge<LinkData>;

/** The side of a connection handle, as drawn by `.board-card__handle` (centred on the edge). */
export const handleSize = 10;

/**
 * Where a card's four handles sit, relative to its corner. The view would otherwise have to
 * draw and measure every card of the board once before it could tell which ones are in sight;
 * knowing the size and the handles up front, it draws only the cards near the view.
 */
export function cardHandles(type: CanvasNode["type"], w: number, h: number): NodeHandle[] {
  if (type === "group") return noHandles;
  // Cards of one size share their handles (the view only reads them), so a large board of
  // like-sized cards does not build four objects per card.
  const key = `${w}x${h}`;
  const known = handlesBySize.get(key);
  if (known !== undefined) return known;
  if (handlesBySize.size >= 512) handlesBySize.clear();
  const made = placeHandles(w, h);
  handlesBySize.set(key, made);
  return made;
}

const noHandles: NodeHandle[] = [];
const handlesBySize = new Map<string, NodeHandle[]>();

function placeHandles(w: number, h: number): NodeHandle[] {
  const half = handleSize / 2;
  const at = (id: string, position: Position, x: number, y: number): NodeHandle => ({
    id,
    type: "source",
    position,
    x,
    y,
    width: handleSize,
    height: handleSize,
  });
  return [
    at("top", Position.Top, w / 2 - half, -half),
    at("right", Position.Right, w - half, h / 2 - half),
    at("bottom", Position.Bottom, w / 2 - half, h - half),
    at("left", Position.Left, -half, h / 2 - half),
  ];
}

export function toFlowNode(card: CanvasNode, selected: boolean): CardFlowNode {
  return {
    id: card.id,
    type: "card",
    position: { x: card.x, y: card.y },
    width: card.width,
    height: card.height,
    measured: { width: card.width, height: card.height },
    handles: cardHandles(card.type, card.width, card.height),
    data: { card },
    selected,
    // Groups lie beneath the cards they gather.
    zIndex: card.type === "group" ? -1 : 0,
    className: card.type === "group" ? "board-card-group" : undefined,
  };
}

/** A view node whose size changed in the view (resizing): its handles follow the new size. */
export function resizedFlowNode(node: CardFlowNode): CardFlowNode {
  const width = node.measured?.width ?? node.width;
  const height = node.measured?.height ?? node.height;
  if (width === undefined || height === undefined) return node;
  return { ...node, handles: cardHandles(node.data.card.type, width, height) };
}

/** Next view nodes: the previous object where the card is the same, its selection kept. */
export function syncFlowNodes(
  previous: readonly CardFlowNode[],
  cards: readonly CanvasNode[],
): CardFlowNode[] {
  const byId = new Map(previous.map((node) => [node.id, node]));
  return cards.map((card) => {
    const old = byId.get(card.id);
    if (old !== undefined && old.data.card === card) return old;
    return toFlowNode(card, old?.selected ?? false);
  });
}

export function toFlowEdge(link: CanvasEdge, selected: boolean): LinkFlowEdge {
  const color = drawnColor(link.color) ?? undefined;
  const arrows = edgeArrows(link);
  const marker = { type: MarkerType.ArrowClosed, color, width: 18, height: 18 };
  return {
    id: link.id,
    source: link.fromNode,
    target: link.toNode,
    sourceHandle: link.fromSide ?? null,
    targetHandle: link.toSide ?? null,
    label: link.label,
    data: { link },
    selected,
    markerEnd: arrows.end ? marker : undefined,
    markerStart: arrows.start ? marker : undefined,
    style: color !== undefined ? { stroke: color } : undefined,
    reconnectable: true,
  };
}

export function syncFlowEdges(
  previous: readonly LinkFlowEdge[],
  links: readonly CanvasEdge[],
): LinkFlowEdge[] {
  const byId = new Map(previous.map((edge) => [edge.id, edge]));
  return links.map((link) => {
    const old = byId.get(link.id);
    if (old !== undefined && old.data?.link === link) return old;
    return toFlowEdge(link, old?.selected ?? false);
  });
}
