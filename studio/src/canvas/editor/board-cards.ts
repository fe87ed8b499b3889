// Adding cards to the board: a note or a checklist, opened for typing; a Vault file (an image
// placed with the placeholder size follows its real size once known); and a link card for an
// address the rules allow.

import type { RefObject } from "react";
import type { BoardModel } from "../board/board-model";
import type { BoardServices } from "../board/board-services";
import { cardFamily, fileCardSize } from "../model/cards";
import { addCard, addLinkCard, addNote, type Point } from "../model/edits";
import type { Board } from "../model/types";

export interface CardPlacing {
  readonly model: BoardModel;
  readonly services: BoardServices;
  readonly commit: (next: Board, select?: readonly string[]) => boolean;
  readonly commitDraft: () => void;
  readonly draft: RefObject<{ id: string; text: string } | null>;
  /** Image cards still at the placeholder size. */
  readonly placedImages: RefObject<Set<string>>;
  readonly setEditingId: (id: string | null) => void;
  readonly viewCentre: () => Point | null;
}

export interface CardMakers {
  readonly newNote: (centre: Point | null, checklist: boolean) => void;
  readonly addFile: (path: string, centre: Point | null) => void;
  /** A link card for an address the rules allow; false (and no card) otherwise. */
  readonly addLink: (address: string, drop: Point | null) => boolean;
}

export function cardMakers({
  model,
  services,
  commit,
  commitDraft,
  draft,
  placedImages,
  setEditingId,
  viewCentre,
}: CardPlacing): CardMakers {
  const newNote = (centre: Point | null, checklist: boolean) => {
    commitDraft();
    const made = addNote(model.board, centre, checklist);
    if (commit(made.board, [made.id])) {
      draft.current = null;
      setEditingId(made.id);
    }
  };

  const addFile = (path: string, centre: Point | null) => {
    const made = addCard(model.board, { type: "file", file: path, ...fileCardSize(path) }, centre);
    if (cardFamily(path) === "image") placedImages.current.add(made.id);
    commit(made.board, [made.id]);
  };

  const addLink = (address: string, drop: Point | null): boolean => {
    const made = addLinkCard(
      model.board,
      address,
      services.ownHosts,
      viewCentre() ?? { x: 0, y: 0 },
      drop,
    );
    if (made === null) return false;
    commit(made.board, [made.id]);
    return true;
  };

  return { newNote, addFile, addLink };
}
