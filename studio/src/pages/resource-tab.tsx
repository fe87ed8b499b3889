// The tab of a file that is neither a document nor a board: what the Vault knows about it, its
// preview, and opening it in the app the system has for it.

import { lazy, Suspense, useState } from "react";
import { useVault } from "../shell/providers";
import type { TabEntry } from "../shell/shell-state";
import { useStore } from "../shell/use-store";
import { tryParseLocator } from "../vault/locator";
import { entryTexts as vaultEntryTexts } from "../vault/messages";
import { formatDate, formatSize } from "./format";
import { typeLabel } from "./library-view";
import { resourceTexts } from "./messages";
import { scanView } from "./scan-view";

// Previews (and the PDF engine behind them) load when the first file tab shows.
const ResourcePreview = lazy(() =>
  import("./resource-previews/resource-preview").then((module) => ({
    default: module.ResourcePreview,
  })),
);

export function ResourceTab({ entry }: { entry: TabEntry }) {
  const vault = useVault();
  const snapshot = useStore(vault);
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const locator = tryParseLocator(entry.locator ?? "");
  const open =
    locator !== null &&
    snapshot.vault.phase === "open" &&
    snapshot.vault.descriptor.vaultId === locator.vaultId;
  const view = scanView(snapshot);
  const known = open && view.status === "ready" ? view.index.byPath.get(locator.path) : undefined;
  const missing = open && view.status === "ready" && known === undefined;

  const openInApp = async () => {
    if (locator === null) return;
    setBusy(true);
    setFailure(null);
    const opened = await vault.openInDefaultApp(locator.path);
    setBusy(false);
    if (!opened) setFailure(vault.getSnapshot().operationMessage ?? vaultEntryTexts.openFailed);
  };

  return (
    <section
      className="page resource-tab"
      aria-label={entry.title}
      data-page="resource"
      data-locator={entry.locator ?? ""}
    >
      <header className="page__header">
        <h1 className="page__title">{entry.title}</h1>
      </header>
      {known !== undefined ? (
        <p className="resource-tab__details">
          {resourceTexts.details(
            typeLabel(known),
            formatSize(known.byteSize),
            formatDate(known.modifiedAt),
          )}
        </p>
      ) : null}
      {!open ? (
        <p className="notice" role="note">
          {resourceTexts.notOpen}
        </p>
      ) : missing ? (
        <p className="notice" role="note">
          {resourceTexts.missing}
        </p>
      ) : (
        <>
          <button
            type="button"
            className="button button--primary"
            disabled={busy}
            onClick={() => void openInApp()}
          >
            {resourceTexts.openInApp}
          </button>
          <Suspense
            fallback={<p className="resource-tab__preview">{resourceTexts.loadingPreview}</p>}
          >
            <ResourcePreview
              source={vault}
              vaultId={locator.vaultId}
              path={locator.path}
              name={entry.title}
            />
          </Suspense>
        </>
      )}
      {failure !== null ? (
        <p className="notice resource-tab__failure" role="alert">
          {failure}
        </p>
      ) : null}
    </section>
  );
}
