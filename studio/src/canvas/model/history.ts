// Undo and redo over whole boards. Boards are immutable values, so a step is the board before a
// change; unchanged cards are shared between steps, which keeps a hundred steps cheap.

import type { Board, CanvasEdge, CanvasNode } from "./types";

export const maxUndoSteps = 100;

function sameRecord(a: object, b: object): boolean {
  if (a === b) return true;
  const keysA = Object.keys(a);
  if (keysA.length !== Object.keys(b).length) return false;
  for (const key of keysA)
    if ((a as Record<string, unknown>)[key] !== (b as Record<string, unknown>)[key]) return false;
  return true;
}

function sameList<T extends object>(a: readonly T[], b: readonly T[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (!sameRecord(a[i]!, b[i]!)) return false;
  return true;
}

/** Same cards and connections, in the same order, with the same values. */
export function sameBoard(a: Board, b: Board): boolean {
  return sameList<CanvasNode>(a.nodes, b.nodes) && sameList<CanvasEdge>(a.edges, b.edges);
}

export interface HistorySnapshot {
  readonly board: Board;
  readonly canUndo: boolean;
  readonly canRedo: boolean;
}

export class BoardHistory {
  private undoList: Board[] = [];
  private redoList: Board[] = [];

  constructor(private current: Board) {}

  get board(): Board {
    return this.current;
  }

  get canUndo(): boolean {
    return this.undoList.length > 0;
  }

  get canRedo(): boolean {
    return this.redoList.length > 0;
  }

  get undoDepth(): number {
    return this.undoList.length;
  }

  /** Makes `next` current; false (and nothing recorded) when it equals the current board. */
  commit(next: Board): boolean {
    if (sameBoard(next, this.current)) return false;
    this.undoList.push(this.current);
    if (this.undoList.length > maxUndoSteps) this.undoList.shift();
    this.redoList = [];
    this.current = next;
    return true;
  }

  undo(): boolean {
    const previous = this.undoList.pop();
    if (previous === undefined) return false;
    this.redoList.push(this.current);
    this.current = previous;
    return true;
  }

  redo(): boolean {
    const next = this.redoList.pop();
    if (next === undefined) return false;
    this.undoList.push(this.current);
    this.current = next;
    return true;
  }

  /** A board that arrived from outside: when it differs, it replaces everything. */
  replaceFromOutside(board: Board): boolean {
    if (sameBoard(board, this.current)) {
      this.current = { ...this.current, canvasId: board.canvasId, path: board.path };
      return false;
    }
    this.current = board;
    this.undoList = [];
    this.redoList = [];
    return true;
  }

  /**
   * An inserted image's real size became known: its card is corrected on every board of the
   * history, so neither undo nor redo brings the placeholder size back.
   */
  correctSize(nodeId: string, width: number, height: number): void {
    const fix = (board: Board): Board => {
      let changed = false;
      const nodes = board.nodes.map((node) => {
        if (node.id !== nodeId || (node.width === width && node.height === height)) return node;
        changed = true;
        return { ...node, width, height };
      });
      return changed ? { ...board, nodes } : board;
    };
    this.current = fix(this.current);
    this.undoList = this.undoList.map(fix);
    this.redoList = this.redoList.map(fix);
  }
}
