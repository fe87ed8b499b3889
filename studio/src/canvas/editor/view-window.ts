// Which part of the board the node-graph view is given. The view redoes work over every card and
// connection it holds on each change (a dragged card moves on every pointer move), so it holds
// only the cards and connections around what is in sight, plus the selected cards and their
// connections. The part is chosen again only when the view leaves it, not on every move.

import type { Rect, Transform } from "@xyflow/react";
import type { CardFlowNode, LinkFlowEdge } from "./flow-mapping";

/** How much of the view's size the window reaches beyond it on each side. */
export const windowMargin = 0.5;
/** A window much larger than the view (after zooming in) is chosen again, smaller. */
const oversize = 16;

export function nodeBox(node: CardFlowNode): Rect {
  return {
    x: node.position.x,
    y: node.position.y,
    width: node.measured?.width ?? node.width ?? 0,
    height: node.measured?.height ?? node.height ?? 0,
  };
}

/** The smallest rectangle around the given cards; null when there are none. */
export function boundsOf(nodes: readonly CardFlowNode[]): Rect | null {
  if (nodes.length === 0) return null;
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const node of nodes) {
    const box = nodeBox(node);
    left = Math.min(left, box.x);
    top = Math.min(top, box.y);
    right = Math.max(right, box.x + box.width);
    bottom = Math.max(bottom, box.y + box.height);
  }
  return { x: left, y: top, width: right - left, height: bottom - top };
}

/** The part of the board in sight, in board coordinates. */
export function viewRect(transform: Transform, width: number, height: number): Rect {
  const [tx, ty, zoom] = transform;
  return { x: -tx / zoom, y: -ty / zoom, width: width / zoom, height: height / zoom };
}

export function windowAround(view: Rect): Rect {
  const dx = view.width * windowMargin;
  const dy = view.height * windowMargin;
  return {
    x: view.x - dx,
    y: view.y - dy,
    width: view.width + 2 * dx,
    height: view.height + 2 * dy,
  };
}

function contains(outer: Rect, inner: Rect): boolean {
  return (
    inner.x >= outer.x &&
    inner.y >= outer.y &&
    inner.x + inner.width <= outer.x + outer.width &&
    inner.y + inner.height <= outer.y + outer.height
  );
}

/** Whether the window no longer suits the view: part of the view lies outside it, or it is far too large. */
export function needsNewWindow(area: Rect | null, view: Rect): boolean {
  if (area === null) return true;
  if (!contains(area, view)) return true;
  return area.width * area.height > oversize * view.width * view.height;
}

function meets(a: Rect, x: number, y: number, width: number, height: number): boolean {
  return x <= a.x + a.width && x + width >= a.x && y <= a.y + a.height && y + height >= a.y;
}

export interface Shown {
  /** Positions in the full list of the cards the view holds, in the list's order. */
  readonly order: readonly number[];
  readonly edges: LinkFlowEdge[];
}

/**
 * The cards that meet the window or are selected, and the connections whose span meets the
 * window or that touch a selected card, with the cards at both of their ends (so they are drawn
 * exactly as they would be with the whole board in the view).
 */
export function chooseShown(
  nodes: readonly CardFlowNode[],
  edges: readonly LinkFlowEdge[],
  area: Rect,
): Shown {
  const index = new Map<string, number>();
  const keep = new Uint8Array(nodes.length);
  nodes.forEach((node, i) => {
    index.set(node.id, i);
    const box = nodeBox(node);
    if (node.selected === true || meets(area, box.x, box.y, box.width, box.height)) keep[i] = 1;
  });
  const shownEdges: LinkFlowEdge[] = [];
  for (const edge of edges) {
    const s = index.get(edge.source);
    const t = index.get(edge.target);
    if (s === undefined || t === undefined) continue;
    const a = nodeBox(nodes[s]!);
    const b = nodeBox(nodes[t]!);
    const left = Math.min(a.x, b.x);
    const top = Math.min(a.y, b.y);
    const spans = meets(
      area,
      left,
      top,
      Math.max(a.x + a.width, b.x + b.width) - left,
      Math.max(a.y + a.height, b.y + b.height) - top,
    );
    if (
      spans ||
      edge.selected === true ||
      nodes[s]!.selected === true ||
      nodes[t]!.selected === true
    ) {
      shownEdges.push(edge);
      keep[s] = 1;
      keep[t] = 1;
    }
  }
  const order: number[] = [];
  for (let i = 0; i < keep.length; i += 1) if (keep[i] === 1) order.push(i);
  return { order, edges: shownEdges };
}
