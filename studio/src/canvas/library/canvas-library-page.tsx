// The Canvas destination: the boards of the open Vault with their folder and modification date.

import type { MouseEvent } from "react";
import { formatDate } from "../../pages/format";
import { openEntry, wantsNewTab } from "../../pages/open-entry";
import { scanView } from "../../pages/scan-view";
import { useShell, useVault } from "../../shell/providers";
import { useStore } from "../../shell/use-store";
import { libraryTexts } from "../messages";
import { boardEntries } from "./canvas-boards";
import "../canvas.css";

export function CanvasLibraryPage() {
  const shell = useShell();
  const snapshot = useStore(useVault());
  const view = scanView(snapshot);
  const boards = view.status === "ready" ? boardEntries(view.index.entries) : [];
  return (
    <div className="page canvas-library" data-page="canvas">
      <header className="page__header">
        <h1 className="page__title">{libraryTexts.title}</h1>
        <p className="canvas-library__intro">
          {view.status === "no-vault" ? libraryTexts.intro : libraryTexts.boardsIn(view.vaultName)}
        </p>
      </header>
      {view.status === "no-vault" ? (
        <div className="canvas-library__empty" role="status">
          <h2>{libraryTexts.noVault}</h2>
          <p>{libraryTexts.noVaultBody}</p>
        </div>
      ) : view.status === "failed" ? (
        <p className="notice" role="alert">
          {view.message}
        </p>
      ) : view.status === "ready" && boards.length === 0 ? (
        <div className="canvas-library__empty" role="status">
          <h2>{libraryTexts.empty}</h2>
        </div>
      ) : (
        <ul className="canvas-library__list">
          {boards.map((board) => (
            <li key={board.path} className="canvas-library__item" data-path={board.path}>
              <button
                type="button"
                className="canvas-library__open"
                onClick={(event: MouseEvent) =>
                  openEntry(shell, board, wantsNewTab(event) ? "new-tab" : "current")
                }
              >
                <span className="canvas-library__name">{board.name.replace(/\.canvas$/i, "")}</span>
                <span className="canvas-library__folder">
                  {board.folder === "" ? "/" : board.folder}
                </span>
                <time dateTime={new Date(board.modifiedAt).toISOString()}>
                  {formatDate(board.modifiedAt)}
                </time>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
