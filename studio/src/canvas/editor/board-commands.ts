// The board's keyboard commands carried out: fitting everything or the selection into view,
// selecting everything, new notes and checklists, moving the selection with the arrow keys,
// duplicating, removing, undo and redo, the help panel, and leaving a card.

import type { ReactFlowInstance } from "@xyflow/react";
import type { Dispatch, SetStateAction } from "react";
import type { BoardModel } from "../board/board-model";
import { arrowStep, duplicate, moveBy, remove, type Point } from "../model/edits";
import type { Board } from "../model/types";
import { animationMs, fitPadding } from "./board-viewport";
import type { CardFlowNode, LinkFlowEdge } from "./flow-mapping";
import type { BoardCommand } from "./keys";

export interface CommandTarget {
  readonly model: BoardModel;
  readonly flow: Pick<ReactFlowInstance<CardFlowNode, LinkFlowEdge>, "fitView">;
  readonly snapping: boolean;
  readonly editingId: string | null;
  readonly selectedIds: () => Set<string>;
  readonly selectedEdgeIds: () => Set<string>;
  readonly commit: (next: Board, select?: readonly string[]) => boolean;
  readonly fitAll: () => void;
  readonly setNodes: Dispatch<SetStateAction<CardFlowNode[]>>;
  readonly setEdges: Dispatch<SetStateAction<LinkFlowEdge[]>>;
  readonly newNote: (centre: Point | null, checklist: boolean) => void;
  readonly viewCentre: () => Point | null;
  readonly setHelp: (open: boolean) => void;
  readonly stopEditing: () => void;
  readonly setInteractingId: (id: string | null) => void;
}

export function runBoardCommand(
  command: BoardCommand,
  press: { shiftKey: boolean; altKey: boolean },
  target: CommandTarget,
) {
  const { model, flow, commit, fitAll, setNodes, setEdges, newNote, viewCentre } = target;
  const selected = target.selectedIds();
  switch (command) {
    case "zoom-fit":
      fitAll();
      return;
    case "zoom-selection":
      if (selected.size === 0) fitAll();
      else
        void flow.fitView({
          nodes: [...selected].map((id) => ({ id })),
          padding: fitPadding,
          duration: animationMs(),
        });
      return;
    case "select-all":
      setNodes((all) => all.map((n) => (n.selected ? n : { ...n, selected: true })));
      setEdges((all) => all.map((e) => (e.selected ? e : { ...e, selected: true })));
      return;
    case "new-note":
    case "new-checklist":
      newNote(viewCentre(), command === "new-checklist");
      return;
    case "move-left":
    case "move-right":
    case "move-up":
    case "move-down": {
      if (selected.size === 0) return;
      const step = arrowStep(target.snapping, press.altKey, press.shiftKey);
      const dx = command === "move-left" ? -step : command === "move-right" ? step : 0;
      const dy = command === "move-up" ? -step : command === "move-down" ? step : 0;
      commit(moveBy(model.board, selected, dx, dy));
      return;
    }
    case "duplicate": {
      const copied = duplicate(model.board, selected);
      if (copied.ids.length > 0) commit(copied.board, copied.ids);
      return;
    }
    case "remove":
      commit(remove(model.board, selected, target.selectedEdgeIds()), []);
      return;
    case "undo":
      model.undo();
      return;
    case "redo":
      model.redo();
      return;
    case "help":
      target.setHelp(true);
      return;
    case "leave":
      if (target.editingId !== null) target.stopEditing();
      else target.setInteractingId(null);
      return;
  }
}
