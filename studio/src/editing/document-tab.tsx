// A document tab: its header, what the file and the session say, and the editor itself. All
// decisions are the document model's; this only draws them and forwards the writer's choices.

import { useLayoutEffect, useRef } from "react";
import type { EditorBuffer } from "../editor/editor-buffer";
import { PagePlaceholder } from "../shell/page-placeholder";
import { useEditing, useVault } from "../shell/providers";
import type { TabEntry } from "../shell/shell-state";
import { useStore } from "../shell/use-store";
import type { DocumentModel } from "./document-model";
import { lastEditedText } from "./document-stats";
import type { DocumentWorkspace } from "./document-workspace";
import { tabTexts } from "./messages";
import { actionLabels, statusLine, type StatusAction } from "./status-line";

export function DocumentTab({ entry }: { entry: TabEntry }) {
  const surface = useEditing().surface;
  if (surface === undefined || entry.resourceId === undefined)
    return <PagePlaceholder entry={entry} />;
  return (
    <DocumentTabFor
      documents={surface.documents}
      resourceId={entry.resourceId}
      title={entry.title}
    />
  );
}

function DocumentTabFor({
  documents,
  resourceId,
  title,
}: {
  documents: DocumentWorkspace;
  resourceId: string;
  title: string;
}) {
  useStore(documents);
  const model = documents.model(resourceId);
  if (model === undefined) return <p role="status">{tabTexts.opening}</p>;
  return <DocumentView model={model} title={title} />;
}

function EditorHost({ buffer }: { buffer: EditorBuffer }) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const host = ref.current;
    if (host === null) return;
    buffer.attach(host);
    return () => buffer.detach(host);
  }, [buffer]);
  return <div className="document-tab__editor" ref={ref} />;
}

function DocumentView({ model, title }: { model: DocumentModel; title: string }) {
  const snapshot = useStore(model);
  const { vault } = useStore(useVault());
  const line = statusLine(snapshot.status, snapshot.reloadError);
  const act = (action: StatusAction) => {
    if (action === "try-again") model.tryAgain();
    else if (action === "keep-mine") void model.keepMine();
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
      {snapshot.phase === "unstored" && vault.phase !== "open" ? (
        <p className="notice document-tab__notice" role="note">
          {tabTexts.inMemory}
        </p>
      ) : null}
      {line !== null ? (
        <div
          className="document-status-line"
          role="status"
          aria-label={tabTexts.statusLabel}
          data-kind={line.kind}
        >
          <p className="document-status-line__text">{line.text}</p>
          {line.protectionNote !== null ? (
            <p className="document-status-line__protection">{line.protectionNote}</p>
          ) : null}
          {line.actions.length > 0 ? (
            <div className="document-status-line__actions">
              {line.actions.map((action) => (
                <button
                  key={action}
                  type="button"
                  className="button"
                  disabled={snapshot.busy}
                  onClick={() => act(action)}
                >
                  {actionLabels[action]}
                </button>
              ))}
            </div>
          ) : null}
        </div>
      ) : null}
      {snapshot.notice !== null ? (
        <p className="notice document-tab__notice" role="alert">
          {snapshot.notice}
        </p>
      ) : null}
      {snapshot.phase === "opening" ? (
        <p className="document-tab__opening" role="status">
          {tabTexts.opening}
        </p>
      ) : null}
      {snapshot.phase === "failed" ? (
        <p className="notice document-tab__notice" role="alert">
          {snapshot.openError}
        </p>
      ) : null}
      {snapshot.phase === "ready" || snapshot.phase === "unstored" ? (
        <EditorHost buffer={snapshot.buffer} />
      ) : null}
    </section>
  );
}
