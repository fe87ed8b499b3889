// The panes of the main layout, side by side. Each shows its active tab's page; Alt+Left and
// Alt+Right move back and forward in that tab's history.

import { BoardTab, CanvasLibraryPage, DocumentTab, QuarryPage, WispPage } from "./deferred-parts";
import { HistoryPage } from "../pages/history-page";
import { HomePage } from "../pages/home-page";
import { LibraryPage } from "../pages/library-page";
import { ResourceTab } from "../pages/resource-tab";
import { layoutTexts } from "../shell/messages";
import { PagePlaceholder } from "../shell/page-placeholder";
import { useShell } from "../shell/providers";
import { currentEntry, homeTitle, type Pane, type TabEntry } from "../shell/shell-state";
import { canGoBack, canGoForward } from "../shell/tabs";
import { useStore } from "../shell/use-store";

/** The page a tab entry shows; kinds this Studio does not draw yet show a placeholder. */
function PageOf({ entry }: { entry: TabEntry }) {
  switch (entry.kind) {
    case "editor":
      return <DocumentTab entry={entry} />;
    case "daridoz":
      return <HomePage />;
    case "library":
      return <LibraryPage />;
    case "history":
      return <HistoryPage />;
    case "resource":
      return <ResourceTab entry={entry} />;
    case "canvas":
      return <BoardTab entry={entry} />;
    case "canvas-home":
      return <CanvasLibraryPage />;
    case "quarry":
      return <QuarryPage />;
    case "wisp":
      return <WispPage />;
    default:
      return <PagePlaceholder entry={entry} />;
  }
}

function PaneView({
  pane,
  index,
  active,
  showTitle,
}: {
  pane: Pane;
  index: number;
  active: boolean;
  showTitle: boolean;
}) {
  const shell = useShell();
  const tab = pane.tabs.find((t) => t.id === pane.activeTabId);
  const entry = tab === undefined ? { kind: "daridoz", title: homeTitle } : currentEntry(tab);
  return (
    <section
      className="pane"
      data-pane-id={pane.id}
      data-active={active ? "" : undefined}
      aria-label={layoutTexts.pane(index + 1)}
      role={tab === undefined ? "region" : "tabpanel"}
      aria-labelledby={tab !== undefined && active ? `tab-button-${tab.id}` : undefined}
      tabIndex={-1}
      onPointerDown={() => shell.activatePane(pane.id)}
      onFocus={() => shell.activatePane(pane.id)}
      onKeyDown={(event) => {
        if (!event.altKey || tab === undefined) return;
        if (event.key === "ArrowLeft" && canGoBack(tab)) {
          event.preventDefault();
          shell.goBack(pane.id, tab.id);
        } else if (event.key === "ArrowRight" && canGoForward(tab)) {
          event.preventDefault();
          shell.goForward(pane.id, tab.id);
        }
      }}
    >
      {showTitle ? <div className="pane__title">{entry.title}</div> : null}
      <div className="pane__content">
        <PageOf entry={entry} />
      </div>
    </section>
  );
}

export function Panes() {
  const shell = useShell();
  const { state } = useStore(shell);
  const several = state.panes.length > 1;
  return (
    <div className="panes" data-pane-count={state.panes.length}>
      {state.panes.map((pane, index) => (
        <PaneView
          key={pane.id}
          pane={pane}
          index={index}
          active={pane.id === state.activePaneId}
          showTitle={several}
        />
      ))}
    </div>
  );
}
