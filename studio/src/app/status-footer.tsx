// The status footer under the main layout, with the layout switches.

import { DocumentFooterCounts } from "../editing/document-footer";
import { SyncFooter } from "../sync/sync-footer";
import { layoutTexts } from "../shell/messages";
import { useShell, useVault } from "../shell/providers";
import { activeTab, currentEntry, isDocumentKind } from "../shell/shell-state";
import { useStore } from "../shell/use-store";

export function StatusFooter() {
  const shell = useShell();
  const vault = useVault();
  const { state } = useStore(shell);
  const { vault: phase } = useStore(vault);
  const tab = activeTab(state);
  const entry = tab === undefined ? undefined : currentEntry(tab);
  const documentTitle = entry !== undefined && isDocumentKind(entry.kind) ? entry.title : null;
  return (
    <footer className="status-footer" id="document-status" aria-label={layoutTexts.footer}>
      <span className="status-footer__item" role="status">
        {documentTitle ?? layoutTexts.footerIdle}
      </span>
      <DocumentFooterCounts />
      {phase.phase === "open" ? (
        <span className="status-footer__item status-footer__vault">{phase.descriptor.name}</span>
      ) : null}
      <SyncFooter />
      <span className="status-footer__spacer" />
      <button
        type="button"
        className="text-button"
        aria-pressed={state.mainLayoutExpanded}
        onClick={() => shell.setMainLayoutExpanded(!state.mainLayoutExpanded)}
      >
        {state.mainLayoutExpanded ? layoutTexts.restore : layoutTexts.expand}
      </button>
      <button
        type="button"
        className="text-button"
        aria-pressed={state.focusMode === "total"}
        onClick={() => shell.toggleTotalFocus()}
      >
        {layoutTexts.totalFocus}
      </button>
    </footer>
  );
}
