// Measures a board in the page itself: the time from mounting the board editor to the first
// paint that shows its cards, and the cost of one frame while dragging one card, for a large
// board (2,000 cards, 3,000 connections) against a small one (20 cards) in the same run. The
// editor draws only what is near the view, so both ratios should stay near 1.

import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { SessionRegistry } from "../../editing/session-registry";
import { BoardModel } from "../board/board-model";
import type { BoardServices } from "../board/board-services";
import type { Board, CanvasEdge, CanvasNode } from "../model/types";
import BoardEditor from "./board-editor";
import "../canvas.css";

export interface BoardMeasure {
  readonly cards: number;
  readonly connections: number;
  readonly firstPaintMs: number;
  readonly dragFrameMs: number;
  /** Cards drawn in the view on the first paint. */
  readonly drawn: number;
}

export interface BoardComparison {
  readonly small: BoardMeasure;
  readonly large: BoardMeasure;
  readonly samples: number;
  readonly firstPaintRatio: number;
  readonly dragFrameRatio: number;
}

export interface BoardBenchOptions {
  readonly smallCards?: number;
  readonly largeCards?: number;
  readonly largeConnections?: number;
  readonly samples?: number;
  readonly dragSteps?: number;
}

/** Cards on a grid with notes of a few lines; connections between near neighbours. */
export function benchBoard(cards: number, connections: number): Board {
  const columns = Math.ceil(Math.sqrt(cards));
  const nodes: CanvasNode[] = [];
  for (let i = 0; i < cards; i += 1) {
    nodes.push({
      id: `node-${i}`,
      type: "text",
      x: (i % columns) * 320,
      y: Math.floor(i / columns) * 200,
      width: 260,
      height: 120,
      text: `Card ${i}\n- [ ] first step\n- [x] second step`,
    });
  }
  const edges: CanvasEdge[] = [];
  for (let i = 0; edges.length < connections && i < cards * 4; i += 1) {
    const from = i % cards;
    const to = (from + 1 + (i % 3) * columns) % cards;
    if (from === to) continue;
    edges.push({ id: `edge-${i}`, fromNode: `node-${from}`, toNode: `node-${to}`, toEnd: "arrow" });
  }
  return { canvasId: "", path: "", nodes, edges };
}

const services: BoardServices = {
  vaultOpen: () => false,
  items: () => null,
  readBytes: async () => null,
  readText: async () => "",
  openEntry: () => {},
  openExternal: async () => null,
  embedding: () => "external-only",
  ownHosts: [],
};

const nothingStored = () => Promise.reject(new Error("no Vault in a measurement"));

/** A board that stays in memory: no Vault is open, so nothing is ever read or saved. */
function benchModel(board: Board): BoardModel {
  const registry = new SessionRegistry({
    persistence: {
      open: nothingStored,
      save: nothingStored,
      currentDigest: nothingStored,
      watch: () => () => {},
    },
    drafts: { write: nothingStored, discard: nothingStored },
  });
  const model = new BoardModel(
    {
      registry,
      openVaultId: () => null,
      createDocument: nothingStored,
      defaultFolder: () => "",
      rememberWorkingFolder: () => {},
      rescan: () => {},
      promote: () => {},
      edited: () => {},
      isActive: () => true,
    },
    {},
  );
  model.commit(board);
  return model;
}

/** Resolves after the frame that follows now has been painted. */
function afterPaint(): Promise<number> {
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(null);
    }),
  );
}

async function until(check: () => boolean): Promise<void> {
  for (let i = 0; i < 600 && !check(); i += 1) await afterPaint();
}

function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

function mouse(type: string, target: EventTarget, x: number, y: number): void {
  target.dispatchEvent(
    new MouseEvent(type, {
      bubbles: true,
      cancelable: true,
      view: window,
      clientX: x,
      clientY: y,
      button: 0,
      buttons: type === "mouseup" ? 0 : 1,
    }),
  );
}

async function measureOnce(
  board: Board,
  dragSteps: number,
): Promise<{ firstPaintMs: number; dragFrameMs: number; drawn: number }> {
  const host = document.createElement("div");
  host.style.cssText =
    "position:fixed;left:0;top:0;width:1200px;height:800px;z-index:1000;display:flex;background:#fff";
  document.body.append(host);
  const root = createRoot(host);
  const model = benchModel(board);
  try {
    const start = performance.now();
    flushSync(() => root.render(<BoardEditor model={model} services={services} title="Bench" />));
    await until(() => host.querySelector(".react-flow__node .board-card") !== null);
    const firstPaintMs = (await afterPaint()) - start;
    const drawn = host.querySelectorAll(".react-flow__node").length;

    const card = host.querySelector<HTMLElement>(".react-flow__node");
    if (card === null) throw new Error("no card was drawn");
    const box = card.getBoundingClientRect();
    let x = box.left + box.width / 2;
    let y = box.top + 12;
    mouse("mousedown", card, x, y);
    await afterPaint();
    const frames: number[] = [];
    for (let step = 0; step < dragSteps; step += 1) {
      x += 3;
      y += 2;
      const before = performance.now();
      mouse("mousemove", card, x, y);
      frames.push((await afterPaint()) - before);
    }
    mouse("mouseup", card, x, y);
    await afterPaint();
    return { firstPaintMs, dragFrameMs: median(frames), drawn };
  } finally {
    root.unmount();
    host.remove();
  }
}

async function measure(board: Board, samples: number, dragSteps: number): Promise<BoardMeasure> {
  const paints: number[] = [];
  const frames: number[] = [];
  let drawn = 0;
  for (let i = 0; i < samples; i += 1) {
    const run = await measureOnce(board, dragSteps);
    paints.push(run.firstPaintMs);
    frames.push(run.dragFrameMs);
    drawn = run.drawn;
  }
  return {
    cards: board.nodes.length,
    connections: board.edges.length,
    firstPaintMs: median(paints),
    dragFrameMs: median(frames),
    drawn,
  };
}

export async function measureBoard(options: BoardBenchOptions = {}): Promise<BoardComparison> {
  const samples = Math.max(1, options.samples ?? 5);
  const dragSteps = Math.max(5, options.dragSteps ?? 40);
  const smallCards = options.smallCards ?? 20;
  const small = benchBoard(smallCards, Math.round(smallCards * 1.5));
  const large = benchBoard(options.largeCards ?? 2000, options.largeConnections ?? 3000);
  // One unmeasured run loads and warms the code paths.
  await measureOnce(small, 5);
  const smallMeasure = await measure(small, samples, dragSteps);
  const largeMeasure = await measure(large, samples, dragSteps);
  return {
    small: smallMeasure,
    large: largeMeasure,
    samples,
    firstPaintRatio: largeMeasure.firstPaintMs / smallMeasure.firstPaintMs,
    dragFrameRatio: largeMeasure.dragFrameMs / smallMeasure.dragFrameMs,
  };
}
