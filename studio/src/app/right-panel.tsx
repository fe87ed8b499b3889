// The contextual panel on the right: a feature selector and, until the features arrive, what
// each of them will do here.

import { SyncAttentionPanel } from "../sync/attention-panel";
import { AdvancedToolbar, QuarryPage, WispPanel } from "./deferred-parts";
import { Icon } from "../shell/icons";
import { rightPanelTexts } from "../shell/messages";
import { useShell } from "../shell/providers";
import { activeTab, currentEntry, isDocumentKind, rightPanelFeatures } from "../shell/shell-state";
import { useStore } from "../shell/use-store";

export function RightPanel({ overlay }: { overlay: boolean }) {
  const shell = useShell();
  const { state } = useStore(shell);
  const feature = state.rightPanel.feature;
  const tab = activeTab(state);
  const entry = tab === undefined ? undefined : currentEntry(tab);
  const documentTitle = entry !== undefined && isDocumentKind(entry.kind) ? entry.title : null;
  return (
    <aside
      className="right-panel panel"
      id="contextual-panel"
      aria-label={rightPanelTexts.label}
      data-overlay={overlay ? "" : undefined}
    >
      <div className="panel__header">
        <div className="segmented" role="radiogroup" aria-label={rightPanelTexts.selector}>
          {rightPanelFeatures.map((f) => (
            <button
              key={f}
              type="button"
              role="radio"
              aria-checked={f === feature}
              className="segmented__item"
              onClick={() => shell.setRightPanelFeature(f)}
            >
              {rightPanelTexts.features[f]}
            </button>
          ))}
        </div>
        <button
          type="button"
          className="icon-button"
          aria-label={rightPanelTexts.close}
          title={rightPanelTexts.close}
          onClick={() => shell.setRightPanelOpen(false)}
        >
          <Icon name="closeRightPanel" />
        </button>
      </div>
      <div className="panel__body">
        {feature === "toolbar" ? (
          <AdvancedToolbar />
        ) : feature === "quarry" ? (
          <QuarryPage />
        ) : feature === "wisp" ? (
          <WispPanel />
        ) : feature === "sync" ? (
          <SyncAttentionPanel />
        ) : (
          <p className="panel__placeholder">{rightPanelTexts.placeholders[feature]}</p>
        )}
        {documentTitle !== null && (feature === "history" || feature === "quarry") ? (
          <p className="panel__placeholder">{rightPanelTexts.accompany(documentTitle)}</p>
        ) : null}
      </div>
    </aside>
  );
}
