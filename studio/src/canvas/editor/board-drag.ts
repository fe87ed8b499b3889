// Dragging cards. Shift keeps a drag on one axis and snapping keeps it on the grid unless Alt is
// held; both may change while the drag runs. The cards being dragged move on their own and the
// full list takes them in when the drag ends, so a pointer move costs the same on a large board
// as on a small one; the drag is one board change.

import { NodeChangeset, type NodeChange, type XYPosition } from "@xyflow/react";
import {
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type Dispatch,
  type RefObject,
  type SetStateAction,
} from "react";
import type { BoardModel } from "../board/board-model";
import { moveTo, snapValue } from "../model/edits";
import type { Board } from "../model/types";
import { gridSize } from "./board-viewport";
import { resizedFlowNode, type CardFlowNode } from "./flow-mapping";

export interface DragState {
  readonly starts: Map<string, XYPosition>;
  axis: "x" | "y" | null;
  readonly last: Map<string, XYPosition>;
}

type NodeDragEvent = React.MouseEvent | MouseEvent | TouchEvent;

export function useCardDrag(
  model: BoardModel,
  commit: (next: Board) => boolean,
  nodesNow: RefObject<CardFlowNode[]>,
  setNodes: Dispatch<SetStateAction<CardFlowNode[]>>,
  snapping: boolean,
) {
  const drag = useRef<DragState | null>(null);
  const modifiers = useRef({ shift: false, alt: false });
  // Cards being dragged, as the view moves them.
  const moving = useRef<ReadonlyMap<string, CardFlowNode>>(new Map());
  const [movedFrame, setMovedFrame] = useState(0);
  const positions = useRef<{ of: readonly CardFlowNode[]; at: Map<string, number> } | null>(null);
  /** Where a card is in the full list (built once per list, not per pointer move). */
  const cardAt = (id: string): CardFlowNode | undefined => {
    const all = nodesNow.current;
    if (positions.current?.of !== all)
      positions.current = { of: all, at: new Map(all.map((n, i) => [n.id, i])) };
    const i = positions.current.at.get(id);
    return i === undefined ? undefined : all[i];
  };

  // Shift and Alt change a drag while it runs.
  useEffect(() => {
    const follow = (event: KeyboardEvent) => {
      modifiers.current = { shift: event.shiftKey, alt: event.altKey };
    };
    window.addEventListener("keydown", follow);
    window.addEventListener("keyup", follow);
    return () => {
      window.removeEventListener("keydown", follow);
      window.removeEventListener("keyup", follow);
    };
  }, []);

  const onNodesChange = useCallback(
    (changes: NodeChangeset<CardFlowNode>) => {
      const state = drag.current;
      const adjusted = changes.toArray().flatMap((change): NodeChange<CardFlowNode>[] => {
        if (change.type === "remove") return [];
        if (change.type !== "position" || change.position === undefined || state === null)
          return [change];
        const start = state.starts.get(change.id);
        if (start === undefined) return [change];
        let dx = change.position.x - start.x;
        let dy = change.position.y - start.y;
        if (modifiers.current.shift) {
          if (state.axis === null && (dx !== 0 || dy !== 0))
            state.axis = Math.abs(dx) >= Math.abs(dy) ? "x" : "y";
          if (state.axis === "x") dy = 0;
          else if (state.axis === "y") dx = 0;
        }
        let x = start.x + dx;
        let y = start.y + dy;
        if (snapping && !modifiers.current.alt) {
          x = snapValue(x, gridSize);
          y = snapValue(y, gridSize);
        }
        state.last.set(change.id, { x, y });
        const moved = { ...change, position: { x, y } };
        if (change.positionAbsolute !== undefined) moved.positionAbsolute = { x, y };
        return [moved];
      });
      const changeset = new NodeChangeset<CardFlowNode>(adjusted);
      if (state !== null && adjusted.length > 0 && adjusted.every((c) => c.type === "position")) {
        const before = moving.current;
        const affected: CardFlowNode[] = [];
        for (const change of adjusted) {
          const node = before.get(change.id) ?? cardAt(change.id);
          if (node !== undefined) affected.push(node);
        }
        const next = new Map(before);
        for (const node of changeset.applyTo(affected)) next.set(node.id, node);
        moving.current = next;
        setMovedFrame((frame) => frame + 1);
        return;
      }
      const resized = new Set(
        adjusted.filter((change) => change.type === "dimensions").map((change) => change.id),
      );
      setNodes((current) => {
        const next = changeset.applyTo(current);
        if (resized.size === 0) return next;
        return next.map((node) => (resized.has(node.id) ? resizedFlowNode(node) : node));
      });
    },
    [snapping],
  );

  /** The full list takes in the cards the last drag moved. */
  const foldMoving = () => {
    const moved = moving.current;
    if (moved.size === 0) return;
    moving.current = new Map();
    setNodes((current) => current.map((n) => moved.get(n.id) ?? n));
  };

  // The view's handlers never change identity: a new function per render would be copied into
  // the view's store on every drag frame and wake every selector over all cards and connections.
  const latest = useRef({ commit, model });
  latest.current = { commit, model };
  const handlers = useMemo(
    () => ({
      onNodeDragStart: (event: NodeDragEvent, _node: CardFlowNode, dragged: CardFlowNode[]) => {
        modifiers.current = { shift: event.shiftKey, alt: event.altKey };
        foldMoving();
        drag.current = {
          starts: new Map(dragged.map((n) => [n.id, { ...n.position }])),
          axis: null,
          last: new Map(),
        };
      },
      onNodeDrag: (event: NodeDragEvent) => {
        modifiers.current = { shift: event.shiftKey, alt: event.altKey };
      },
      onNodeDragStop: () => {
        const state = drag.current;
        drag.current = null;
        foldMoving();
        const { commit: commitNow, model: current } = latest.current;
        if (state !== null && state.last.size > 0) commitNow(moveTo(current.board, state.last));
      },
    }),
    [],
  );

  return { drag, moving, movedFrame, onNodesChange, ...handlers };
}
