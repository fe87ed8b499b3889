// The workspace navigation on the left: the explorer and context tabs, and the Vault chooser at
// its foot.

import { ActiveBoardCards } from "../canvas/library/active-board-cards";
import { OutlinePanel } from "./deferred-parts";
import { ExplorerPanel } from "../pages/explorer/explorer-panel";
import { VaultChooser } from "../vault/vault-chooser";
import { leftPanelTexts } from "../shell/messages";
import { useShell } from "../shell/providers";
import { leftPanelTabs } from "../shell/shell-state";
import { useStore } from "../shell/use-store";

export function LeftPanel({ overlay }: { overlay: boolean }) {
  const shell = useShell();
  const { state } = useStore(shell);
  const active = state.leftPanel.activeTab;
  return (
    <aside
      className="left-panel panel"
      id="workspace-navigation"
      aria-label={leftPanelTexts.label}
      data-overlay={overlay ? "" : undefined}
    >
      <div className="panel__header">
        <div className="segmented" role="tablist" aria-label={leftPanelTexts.label}>
          {leftPanelTabs.map((tab) => (
            <button
              key={tab}
              type="button"
              role="tab"
              id={`left-tab-${tab}`}
              aria-selected={tab === active}
              aria-controls="left-panel-body"
              className="segmented__item"
              onClick={() => shell.setLeftPanelTab(tab)}
            >
              {leftPanelTexts.tabs[tab]}
            </button>
          ))}
        </div>
      </div>
      <div
        className="panel__body"
        id="left-panel-body"
        role="tabpanel"
        aria-labelledby={`left-tab-${active}`}
      >
        {active === "explorer" ? (
          <ExplorerPanel />
        ) : (
          <ActiveBoardCards fallback={<OutlinePanel />} />
        )}
      </div>
      <div className="panel__foot">
        <VaultChooser />
      </div>
    </aside>
  );
}
