// A board tab: its header, what the file and the session say, the read warnings and the board
// editor itself. The editor and its node-graph engine load on first use, never at start-up.

import { lazy, Suspense, useEffect, useMemo, useState } from "react";
import { PagePlaceholder } from "../../shell/page-placeholder";
import { useEditing, useServices, useShell, useVault } from "../../shell/providers";
import type { TabEntry } from "../../shell/shell-state";
import { useStore } from "../../shell/use-store";
import { openExternalLink } from "../../shell/native-services";
import { isRecord, readString } from "../../shell/fields";
import { tryParseLocator, formatLocator } from "../../vault/locator";
import { scanView } from "../../pages/scan-view";
import { readDocument } from "../../vault/wire";
import { openEntry } from "../../pages/open-entry";
import { TabModelView } from "../../editing/tab-model-view";
import { TabOpening, TabStatus } from "../../editing/tab-status";
import { boardTexts, editorTexts, readTexts } from "../messages";
import type { BoardModel } from "./board-model";
import { boardActionLabels, boardStatusLine, type BoardAction } from "./board-status";
import { embeddingPolicyFor, type BoardServices, type EmbeddingPolicy } from "./board-services";
import "../canvas.css";

const BoardEditor = lazy(() => import("../editor/board-editor"));

export function BoardTab({ entry }: { entry: TabEntry }) {
  const surface = useEditing().surface;
  if (surface === undefined || entry.resourceId === undefined)
    return <PagePlaceholder entry={entry} />;
  return (
    <TabModelView
      models={surface.boards}
      resourceId={entry.resourceId}
      title={entry.title}
      openingText={boardTexts.opening}
      View={BoardView}
    />
  );
}

let platformOs: Promise<string | null> | null = null;

/** How web pages may be shown here; asked of the program once per window. */
function useEmbeddingPolicy(): EmbeddingPolicy {
  const services = useServices();
  const vault = useVault();
  const [policy, setPolicy] = useState<EmbeddingPolicy>(
    vault.available ? "external-only" : "isolated-frame",
  );
  useEffect(() => {
    if (!vault.available) return;
    let live = true;
    platformOs ??= services
      .call("platform_info")
      .then((value) => (isRecord(value) ? (readString(value["os"]) ?? "") : ""))
      .catch(() => "");
    void platformOs.then((os) => live && setPolicy(embeddingPolicyFor(os)));
    return () => {
      live = false;
    };
  }, [services, vault]);
  return policy;
}

function useBoardServices(): BoardServices {
  const vault = useVault();
  const shell = useShell();
  const services = useServices();
  const policy = useEmbeddingPolicy();
  return useMemo(() => {
    const openVaultId = () => {
      const phase = vault.getSnapshot().vault;
      return phase.phase === "open" ? phase.descriptor.vaultId : null;
    };
    return {
      vaultOpen: () => openVaultId() !== null,
      items: () => {
        const view = scanView(vault.getSnapshot());
        return view.status === "ready" ? view.index.entries : null;
      },
      readBytes: (path) => vault.readBytes(path),
      readText: async (path) => {
        const vaultId = openVaultId();
        if (vaultId === null) throw new Error(boardTexts.openFailed);
        return readDocument(await services.call("vault_read_document", { vaultId, path })).content;
      },
      openEntry: (path) => {
        const vaultId = openVaultId();
        if (vaultId === null) return;
        const view = scanView(vault.getSnapshot());
        const known = view.status === "ready" ? view.index.byPath.get(path) : undefined;
        if (known !== undefined) openEntry(shell, known, "own-tab");
        else
          openEntry(
            shell,
            {
              id: formatLocator(vaultId, path),
              kind: path.toLowerCase().endsWith(".canvas") ? "canvas" : "markdown",
              name: path,
              path,
              openable: true,
            },
            "own-tab",
          );
      },
      openExternal: (url) => openExternalLink(services.call, url),
      embedding: () => policy,
      ownHosts: typeof location === "undefined" ? [] : [location.hostname],
    };
  }, [vault, shell, services, policy]);
}

function BoardView({ model, title }: { model: BoardModel; title: string }) {
  const snapshot = useStore(model);
  const { vault } = useStore(useVault());
  const services = useBoardServices();
  const line = boardStatusLine(snapshot.status, snapshot.verifyFailure);
  const act = (action: BoardAction) => {
    if (action === "keep-mine") void model.keepMine();
    else void model.takeDiskVersion();
  };
  const locator = tryParseLocator(snapshot.locator ?? "");
  return (
    <section
      className="board-tab"
      aria-label={title}
      data-locator={snapshot.locator ?? ""}
      data-phase={snapshot.phase}
      data-save-state={snapshot.status?.state ?? ""}
      data-protection={snapshot.status?.protection ?? ""}
      data-path={locator?.path ?? ""}
    >
      <TabStatus
        block="board-tab"
        inMemoryNote={
          snapshot.phase === "unstored" && vault.phase !== "open" ? boardTexts.inMemory : null
        }
        statusLabel={boardTexts.statusLabel}
        line={line}
        actionLabels={boardActionLabels}
        actionsDisabled={snapshot.busy}
        onAction={act}
        notice={snapshot.notice}
      />
      {snapshot.warnings.length > 0 ? (
        <details className="board-tab__warnings" open>
          <summary>{readTexts.warningsTitle}</summary>
          <ul>
            {snapshot.warnings.map((warning, index) => (
              <li key={index}>{warning}</li>
            ))}
          </ul>
        </details>
      ) : null}
      <TabOpening
        block="board-tab"
        phase={snapshot.phase}
        openingText={boardTexts.opening}
        openError={snapshot.openError}
      />
      {snapshot.phase === "ready" || snapshot.phase === "unstored" ? (
        <Suspense
          fallback={
            <p className="board-tab__opening" role="status">
              {editorTexts.loading}
            </p>
          }
        >
          <BoardEditor model={model} services={services} title={title} />
        </Suspense>
      ) : null}
    </section>
  );
}
