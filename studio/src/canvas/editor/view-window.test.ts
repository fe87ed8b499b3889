import { describe, expect, it } from "vitest";
import type { CanvasEdge, CanvasNode } from "../model/types";
import { cardHandles, syncFlowEdges, syncFlowNodes } from "./flow-mapping";
import { boundsOf, chooseShown, needsNewWindow, viewRect, windowAround } from "./view-window";

const card = (id: string, x: number, y: number): CanvasNode => ({
  id,
  type: "text",
  x,
  y,
  width: 100,
  height: 50,
  text: id,
});
const link = (id: string, fromNode: string, toNode: string): CanvasEdge => ({
  id,
  fromNode,
  toNode,
});

// A row of cards 1,000 apart; the window sees only the first two.
const cards = [card("a", 0, 0), card("b", 1000, 0), card("c", 5000, 0), card("d", 9000, 0)];
const area = { x: -50, y: -50, width: 1200, height: 200 };

function shownIds(selected: readonly string[], links: readonly CanvasEdge[]) {
  const nodes = syncFlowNodes([], cards).map((n) =>
    selected.includes(n.id) ? { ...n, selected: true } : n,
  );
  const edges = syncFlowEdges([], links);
  const shown = chooseShown(nodes, edges, area);
  return { cards: shown.order.map((i) => nodes[i]!.id), links: shown.edges.map((e) => e.id) };
}

describe("the part of the board handed to the view", () => {
  it("holds the cards in the window and leaves the far ones out", () => {
    expect(shownIds([], [])).toEqual({ cards: ["a", "b"], links: [] });
  });

  it("always holds the selected cards and their connections, with the cards at both ends", () => {
    expect(shownIds(["d"], [link("e1", "c", "d"), link("e2", "a", "b")])).toEqual({
      cards: ["a", "b", "c", "d"],
      links: ["e1", "e2"],
    });
  });

  it("holds a connection that crosses the window between two cards outside it", () => {
    const crossing = [card("p", 500, -5000), card("q", 500, 5000), ...cards];
    const nodes = syncFlowNodes([], crossing);
    const shown = chooseShown(nodes, syncFlowEdges([], [link("x", "p", "q")]), area);
    expect(shown.edges.map((e) => e.id)).toEqual(["x"]);
    expect(shown.order.map((i) => nodes[i]!.id)).toEqual(["p", "q", "a", "b"]);
  });

  it("is chosen again only when the view leaves it or it is far larger than the view", () => {
    const view = viewRect([0, 0, 1], 1000, 800);
    const window = windowAround(view);
    expect(needsNewWindow(null, view)).toBe(true);
    expect(needsNewWindow(window, view)).toBe(false);
    expect(needsNewWindow(window, viewRect([-300, -200, 1], 1000, 800))).toBe(false);
    expect(needsNewWindow(window, viewRect([-900, 0, 1], 1000, 800))).toBe(true);
    expect(needsNewWindow(window, viewRect([-2000, -1600, 8], 1000, 800))).toBe(true);
  });

  it("fits around all the cards", () => {
    expect(boundsOf(syncFlowNodes([], cards))).toEqual({ x: 0, y: 0, width: 9100, height: 50 });
    expect(boundsOf([])).toBeNull();
  });
});

describe("card handles", () => {
  it("sit centred on the four sides, and a group has none", () => {
    const handles = cardHandles("text", 200, 100);
    expect(handles.map((h) => [h.id, h.x + (h.width ?? 0) / 2, h.y + (h.height ?? 0) / 2])).toEqual(
      [
        ["top", 100, 0],
        ["right", 200, 50],
        ["bottom", 100, 100],
        ["left", 0, 50],
      ],
    );
    expect(cardHandles("group", 200, 100)).toEqual([]);
  });
});
