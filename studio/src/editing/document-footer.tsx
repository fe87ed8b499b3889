// The footer's counts for the active document.

import { useEditing, useShell } from "../shell/providers";
import { useStore } from "../shell/use-store";
import type { DocumentModel } from "./document-model";
import { footerItems } from "./document-stats";
import type { DocumentWorkspace } from "./document-workspace";
import { footerTexts } from "./messages";

export function DocumentFooterCounts() {
  const surface = useEditing().surface;
  return surface === undefined ? null : <ActiveCounts documents={surface.documents} />;
}

function ActiveCounts({ documents }: { documents: DocumentWorkspace }) {
  useStore(documents);
  useStore(useShell());
  const model = documents.activeModel();
  return model === undefined ? null : <Counts model={model} />;
}

function Counts({ model }: { model: DocumentModel }) {
  const snapshot = useStore(model);
  if (snapshot.phase === "opening" || snapshot.phase === "failed") return null;
  const edited = snapshot.status?.isDirty ?? snapshot.lastEditedAt !== null;
  return (
    <span className="document-counts" id="document-counts" aria-label={footerTexts.label}>
      {footerItems(snapshot.stats, edited).map((item, index) => (
        <span key={index} className="status-footer__item">
          {item}
        </span>
      ))}
      {snapshot.stats.highlightingPaused ? (
        <span className="status-footer__item">{footerTexts.highlightingPaused}</span>
      ) : null}
    </span>
  );
}
