// How the writer's changes reach the board model, and how the view follows the board. A commit
// may name the cards to select once the view has the new board; the note being typed is
// committed when editing ends or the tab asks. Every change of the board (an edit, undo, redo or
// the file) reaches the view, keeping what it can.

import {
  useCallback,
  useEffect,
  useRef,
  type Dispatch,
  type RefObject,
  type SetStateAction,
} from "react";
import type { BoardModel } from "../board/board-model";
import { setText } from "../model/edits";
import type { Board } from "../model/types";
import type { DragState } from "./board-drag";
import { syncFlowEdges, syncFlowNodes, type CardFlowNode, type LinkFlowEdge } from "./flow-mapping";

export function useBoardCommits(model: BoardModel, setMessage: (message: string | null) => void) {
  const draft = useRef<{ id: string; text: string } | null>(null);
  const pendingSelection = useRef<readonly string[] | null>(null);

  const commit = useCallback(
    (next: Board, select?: readonly string[]): boolean => {
      if (select !== undefined) pendingSelection.current = select;
      const done = model.commit(next);
      if (!done && select !== undefined) pendingSelection.current = null;
      if (done) setMessage(null);
      return done;
    },
    [model, setMessage],
  );

  const commitDraft = useCallback(() => {
    const typed = draft.current;
    if (typed === null) return;
    draft.current = null;
    model.commit(setText(model.board, typed.id, typed.text));
  }, [model]);

  return { draft, pendingSelection, commit, commitDraft };
}

// The board changed (an edit, undo, redo or the file): the view follows, keeping what it can.
export function useFollowBoard(
  board: Board,
  pendingSelection: RefObject<readonly string[] | null>,
  drag: RefObject<DragState | null>,
  moving: RefObject<ReadonlyMap<string, CardFlowNode>>,
  setNodes: Dispatch<SetStateAction<CardFlowNode[]>>,
  setEdges: Dispatch<SetStateAction<LinkFlowEdge[]>>,
) {
  useEffect(() => {
    const select = pendingSelection.current;
    pendingSelection.current = null;
    if (drag.current === null) moving.current = new Map();
    setNodes((previous) => {
      const next = syncFlowNodes(previous, board.nodes);
      if (select === null) return next;
      const chosen = new Set(select);
      return next.map((node) =>
        node.selected === chosen.has(node.id) ? node : { ...node, selected: chosen.has(node.id) },
      );
    });
    setEdges((previous) => {
      const next = syncFlowEdges(previous, board.edges);
      return select === null ? next : next.map((e) => (e.selected ? { ...e, selected: false } : e));
    });
  }, [board, pendingSelection, drag, moving, setNodes, setEdges]);
}
