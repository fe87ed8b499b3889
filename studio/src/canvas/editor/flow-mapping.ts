// The board as the node-graph view takes it. Unchanged cards keep their view objects from one
// board to the next, so the view redraws only what changed (a 2,000-card board stays cheap).

import type { Edge, Node } from "@xyflow/react";
import { MarkerType } from "@xyflow/react";
import { drawnColor } from "../model/colors";
import { edgeArrows } from "../model/edits";
import type { CanvasEdge, CanvasNode } from "../model/types";

export type CardData = { readonly card: CanvasNode };
export type CardFlowNode = Node<CardData, "card">;
export type LinkData = { readonly link: CanvasEdge };
export type LinkFlowEdge = Edge<LinkData>;

export function toFlowNode(card: CanvasNode, selected: boolean): CardFlowNode {
  return {
    id: card.id,
    type: "card",
    position: { x: card.x, y: card.y },
    width: card.width,
    height: card.height,
    data: { card },
    selected,
    // Groups lie beneath the cards they gather.
    zIndex: card.type === "group" ? -1 : 0,
    className: card.type === "group" ? "board-card-group" : undefined,
  };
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
