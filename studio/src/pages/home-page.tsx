// Home, titled "Daridoz": the document to continue, the other recent ones, the folders they live
// in, and quick ways to start something. Holding the platform modifier opens in a new tab.

import type { MouseEvent } from "react";
import { useShell, useVault } from "../shell/providers";
import { homeTitle } from "../shell/shell-state";
import { useStore } from "../shell/use-store";
import { relativeTime } from "./format";
import { homeState, nothingToResume, quickTiles, tileAvailable, type QuickTile } from "./home";
import { homeTexts } from "./messages";
import { openEntry, wantsNewTab } from "./open-entry";

function useQuickActions() {
  const vault = useVault();
  const shell = useShell();
  return (tile: QuickTile, newTab: boolean) => {
    const open = vault.getSnapshot().vault.phase === "open";
    switch (tile) {
      case "new-document":
      case "new-canvas": {
        const kind = tile === "new-document" ? "document" : "canvas";
        if (open) void vault.createUntitled(kind);
        else
          shell.navigate(
            { kind: kind === "document" ? "editor" : "canvas", title: homeTexts.untitled[kind] },
            "new-tab",
          );
        return;
      }
      default:
        shell.openDestination(tile, newTab);
    }
  };
}

export function HomePage() {
  const vault = useVault();
  const shell = useShell();
  const snapshot = useStore(vault);
  const state = homeState(snapshot);
  const act = useQuickActions();
  const now = Date.now();
  const vaultName = state.status === "no-vault" ? null : state.vaultName;
  const mode = (event: MouseEvent) => (wantsNewTab(event) ? "new-tab" : "current");
  const resume = state.status === "ready" ? state.resume : null;

  return (
    <div className="page home-page" data-page="home">
      <header className="page__header">
        <div>
          <h1 className="page__title">{homeTitle}</h1>
          <p className="page__intro">{homeTexts.intro(vaultName)}</p>
        </div>
      </header>

      <section className="home-section home-resume" aria-labelledby="home-resume-title">
        <h2 id="home-resume-title" className="home-section__title">
          {homeTexts.continueWriting}
        </h2>
        {resume !== null ? (
          <div className="home-resume__card" data-path={resume.entry.path}>
            <p className="home-resume__title">{resume.title}</p>
            <p className="home-resume__place">{resume.place}</p>
            <p className="home-resume__when">
              {homeTexts.lastOpened(relativeTime(resume.openedAt, now))}
            </p>
            <button
              type="button"
              className="button button--primary"
              data-action="resume"
              onClick={(event) => openEntry(shell, resume.entry, mode(event))}
              onAuxClick={(event) => {
                if (event.button === 1) openEntry(shell, resume.entry, "new-tab");
              }}
            >
              {homeTexts.resume}
            </button>
          </div>
        ) : (
          <div className="home-resume__empty">
            <p className="home-resume__title">{homeTexts.nothingYet}</p>
            <p className="home-resume__place" role="status">
              {nothingToResume(state)}
            </p>
          </div>
        )}
      </section>

      {state.status === "ready" && state.recent.length > 0 ? (
        <section className="home-section" aria-labelledby="home-recent-title">
          <h2 id="home-recent-title" className="home-section__title">
            {homeTexts.recentDocuments}
          </h2>
          <ul className="home-list" data-list="recent">
            {state.recent.map((item) => (
              <li key={item.entry.path}>
                <button
                  type="button"
                  className="home-list__item"
                  data-path={item.entry.path}
                  onClick={(event) => openEntry(shell, item.entry, mode(event))}
                  onAuxClick={(event) => {
                    if (event.button === 1) openEntry(shell, item.entry, "new-tab");
                  }}
                >
                  <span className="home-list__title">{item.title}</span>
                  <span className="home-list__detail">{item.place}</span>
                </button>
              </li>
            ))}
          </ul>
        </section>
      ) : null}

      {state.status === "ready" && state.projects.length > 0 ? (
        <section className="home-section" aria-labelledby="home-projects-title">
          <h2 id="home-projects-title" className="home-section__title">
            {homeTexts.recentProjects}
          </h2>
          <ul className="home-list" data-list="projects">
            {state.projects.map((project) => (
              <li key={project.folder}>
                <button
                  type="button"
                  className="home-list__item"
                  data-folder={project.folder}
                  onClick={(event) => {
                    vault.selectFolder(project.folder);
                    shell.openDestination("library", wantsNewTab(event));
                  }}
                >
                  <span className="home-list__title">{project.name}</span>
                  <span className="home-list__detail">{project.folder}</span>
                </button>
              </li>
            ))}
          </ul>
        </section>
      ) : null}

      <section className="home-section" aria-labelledby="home-quick-title">
        <h2 id="home-quick-title" className="home-section__title">
          {homeTexts.quickAccess}
        </h2>
        <ul className="home-tiles">
          {quickTiles.map((tile) => {
            const available = tileAvailable(tile, vault.available);
            return (
              <li key={tile}>
                <button
                  type="button"
                  className="home-tile"
                  data-tile={tile}
                  disabled={!available}
                  onClick={(event) => act(tile, wantsNewTab(event))}
                  onAuxClick={(event) => {
                    if (event.button === 1) act(tile, true);
                  }}
                >
                  <span className="home-tile__label">{homeTexts.tiles[tile]}</span>
                  {!available ? (
                    <span className="home-tile__note">{homeTexts.unavailable}</span>
                  ) : null}
                </button>
              </li>
            );
          })}
        </ul>
      </section>
    </div>
  );
}
