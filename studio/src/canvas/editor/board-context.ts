// What a card on the board reaches of its editor: the services, which card is being typed in or
// interacted with, and the changes a card may ask for.

import { createContext, useContext } from "react";
import type { BoardServices } from "../board/board-services";

export interface BoardActions {
  readonly services: BoardServices;
  readonly editingId: string | null;
  readonly interactingId: string | null;
  startEditing(id: string): void;
  /** The note's text while typing; committed when editing ends. */
  noteDraft(id: string, text: string): void;
  stopEditing(): void;
  toggleChecklist(id: string, line: number): void;
  interact(id: string | null): void;
  /** An image's real size became known; a card placed with the placeholder size follows it. */
  imageSize(id: string, width: number, height: number): void;
  resized(id: string, box: { x: number; y: number; width: number; height: number }): void;
  /** The element the board's view scrolls in, for "near the view" checks. */
  viewport(): Element | null;
}

export const BoardContext = createContext<BoardActions | null>(null);

export function useBoardActions(): BoardActions {
  const actions = useContext(BoardContext);
  if (actions === null) throw new Error("A board card is drawn outside its board");
  return actions;
}
