// The left panel's context for a board: its cards, searchable; choosing one brings it into view.

import { useState } from "react";
import { useStore } from "../../shell/use-store";
import type { BoardModel } from "../board/board-model";
import { libraryTexts } from "../messages";
import { cardTitle } from "../model/cards";
import { matchingCards } from "./canvas-boards";

export function BoardSidePanel({ model }: { model: BoardModel }) {
  const { board } = useStore(model);
  const [query, setQuery] = useState("");
  const cards = matchingCards(board.nodes, query);
  return (
    <nav className="board-side" aria-label={libraryTexts.cardsLabel}>
      <input
        type="search"
        className="board-side__search"
        placeholder={libraryTexts.searchCards}
        aria-label={libraryTexts.searchCards}
        value={query}
        onChange={(event) => setQuery(event.target.value)}
      />
      {board.nodes.length === 0 ? (
        <p className="panel__placeholder">{libraryTexts.noCards}</p>
      ) : cards.length === 0 ? (
        <p className="panel__placeholder">{libraryTexts.noMatchingCards}</p>
      ) : (
        <ul className="board-side__list">
          {cards.slice(0, 500).map((card) => (
            <li key={card.id}>
              <button
                type="button"
                className="board-side__card"
                data-card-id={card.id}
                data-card-type={card.type}
                onClick={() => model.requestFocus(card.id)}
              >
                {cardTitle(card)}
              </button>
            </li>
          ))}
        </ul>
      )}
    </nav>
  );
}
