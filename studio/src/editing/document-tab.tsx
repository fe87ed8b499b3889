// A document tab: its header, what the file and the session say, and the editor itself. All
// decisions are the document model's; this only draws them and forwards the writer's choices.

import { lazy, Suspense, useLayoutEffect, useMemo, useRef } from "react";
import type { EditorBuffer } from "../editor/editor-buffer";
import { mediaOpener, mediaResolver } from "../editor/surface/media-host";
import type { SurfaceHost } from "../editor/surface/surface-host";
import { InsertionDialog } from "../editor/insertion/insertion-dialog";
import { ReferencesPanel } from "../editor/references/references-panel";
import { SurfaceFrame } from "../editor/toolbar/surface-frame";
import { reviewTexts } from "../review/messages";
import type { ReviewMap, ReviewStore } from "../review/review-store";
import { PagePlaceholder } from "../shell/page-placeholder";
import { useEditing, useServices, useVault } from "../shell/providers";
import type { TabEntry } from "../shell/shell-state";
import { useStore } from "../shell/use-store";
import { tryParseLocator } from "../vault/locator";
import { entryTexts } from "../vault/messages";
import type { DocumentModel } from "./document-model";
import { lastEditedText } from "./document-stats";
import { tabTexts } from "./messages";
import { actionLabels, statusLine, type StatusAction } from "./status-line";
import { TabModelView } from "./tab-model-view";
import { TabOpening, TabStatus } from "./tab-status";

// The block kinds load when the first document is shown rather than with the Studio's start-up
// script; a surface drawn before they arrive draws its blocks again when they register.
let blocksLoading: Promise<unknown> | null = null;
function loadBlockKinds(): void {
  blocksLoading ??= import("../blocks").catch(() => {
    // A failed load leaves blocks as their source; the next document tries again.
    blocksLoading = null;
  });
}

// The side-by-side review and its merge view load the first time a writer compares versions.
const ReviewPane = lazy(() => import("../review/review-pane"));

export function DocumentTab({ entry }: { entry: TabEntry }) {
  loadBlockKinds();
  const surface = useEditing().surface;
  if (surface === undefined || entry.resourceId === undefined)
    return <PagePlaceholder entry={entry} />;
  return (
    <TabModelView
      models={surface.documents}
      resourceId={entry.resourceId}
      title={entry.title}
      openingText={tabTexts.opening}
      View={DocumentView}
    />
  );
}

/**
 * What the writing surface may use of the program: media read from and opened in the Vault, and
 * Wisp conversations and Quarry sessions (loaded the first time a document holds their block).
 */
function useSurfaceHost(model: DocumentModel): SurfaceHost {
  const vault = useVault();
  const services = useServices();
  return useMemo(() => {
    const openVaultId = () => {
      const phase = vault.getSnapshot().vault;
      return phase.phase === "open" ? phase.descriptor.vaultId : null;
    };
    const documentPath = () => {
      const locator = tryParseLocator(model.locator ?? "");
      return locator !== null && locator.vaultId === openVaultId() ? locator.path : null;
    };
    return {
      resolveMedia: mediaResolver({
        readBytes: (path) => vault.readBytes(path),
        vaultOpen: () => openVaultId() !== null,
        documentPath,
      }),
      openMedia: mediaOpener({
        documentPath,
        openFile: async (path) =>
          (await vault.openInDefaultApp(path))
            ? null
            : (vault.getSnapshot().operationMessage ?? entryTexts.openFailed),
      }),
      renderWisp: (context) =>
        import("../wisp/surfaces/block/wisp-block").then((wisp) => wisp.renderWispBlock(context)),
      renderQuarry: (context) =>
        import("../quarry/quarry-block").then((quarry) =>
          quarry.renderQuarryBlockWith(context, services.call),
        ),
    };
  }, [vault, model, services]);
}

function EditorHost({ buffer, surfaceHost }: { buffer: EditorBuffer; surfaceHost: SurfaceHost }) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const host = ref.current;
    if (host === null) return;
    buffer.surface.setHost(surfaceHost);
    buffer.attach(host);
    return () => buffer.detach(host);
  }, [buffer, surfaceHost]);
  return <div className="document-tab__editor" ref={ref} />;
}

function DocumentView({ model, title }: { model: DocumentModel; title: string }) {
  const snapshot = useStore(model);
  const { vault } = useStore(useVault());
  const surface = useEditing().surface;
  const review = useReview(surface?.reviews, snapshot.locator);
  const surfaceHost = useSurfaceHost(model);
  const line = statusLine(snapshot.status, snapshot.reloadError);
  const act = (action: StatusAction) => {
    if (action === "try-again") model.tryAgain();
    else if (action === "keep-mine") void model.keepMine();
    else if (action === "compare") surface?.compare(model);
    else void model.takeDiskVersion();
  };
  return (
    <section
      className="document-tab"
      aria-label={title}
      data-locator={snapshot.locator ?? ""}
      data-phase={snapshot.phase}
      data-save-state={snapshot.status?.state ?? ""}
      data-protection={snapshot.status?.protection ?? ""}
    >
      <header className="document-tab__header">
        <h1 className="document-tab__title">{title}</h1>
        <span className="document-tab__edited">
          {lastEditedText(snapshot.lastEditedAt, snapshot.status?.isDirty ?? false)}
        </span>
      </header>
      <TabStatus
        block="document-tab"
        inMemoryNote={
          snapshot.phase === "unstored" && vault.phase !== "open" ? tabTexts.inMemory : null
        }
        statusLabel={tabTexts.statusLabel}
        line={line}
        actionLabels={actionLabels}
        actionsDisabled={snapshot.busy || review !== undefined}
        onAction={act}
        notice={snapshot.notice}
      />
      <TabOpening
        block="document-tab"
        phase={snapshot.phase}
        openingText={tabTexts.opening}
        openError={snapshot.openError}
      />
      {review !== undefined ? (
        <Suspense
          fallback={
            <p className="document-tab__opening" role="status">
              {reviewTexts.loading}
            </p>
          }
        >
          <ReviewPane session={review} />
        </Suspense>
      ) : snapshot.phase === "ready" || snapshot.phase === "unstored" ? (
        <>
          <SurfaceFrame
            buffer={snapshot.buffer}
            handoverFrom={{
              title,
              ...(snapshot.locator !== undefined ? { locator: snapshot.locator } : {}),
            }}
          >
            <EditorHost buffer={snapshot.buffer} surfaceHost={surfaceHost} />
          </SurfaceFrame>
          <ReferencesPanel editor={snapshot.buffer} />
          <InsertionDialog editor={snapshot.buffer} />
        </>
      ) : null}
    </section>
  );
}

/** The review open for this document, if any. */
function useReview(reviews: ReviewStore | undefined, locator: string | undefined) {
  const map = useStore(reviews ?? noReviews);
  return locator === undefined ? undefined : map.get(locator);
}

const emptyReviews: ReviewMap = new Map();
const noReviews = { getSnapshot: () => emptyReviews, subscribe: () => () => {} };
