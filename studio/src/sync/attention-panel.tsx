// The list of what sync needs the writer for, in the right panel: each conflict copy with
// "Compare", the deletion guard's pause with its two choices, and each failure with its
// sentence and "Try again".

import { FileDiff, RotateCw, TriangleExclamationPoint } from "lucide-react";
import { useShell } from "../shell/providers";
import { useStore } from "../shell/use-store";
import { attentionTexts } from "./messages";
import { footerStatus } from "./status-text";
import type { SyncServices } from "./sync-services";
import type { AttentionItem } from "./sync-wire";
import { useSyncServices } from "./use-sync";
import "./sync.css";

function Item({ item, sync, busy }: { item: AttentionItem; sync: SyncServices; busy: boolean }) {
  const iconProps = { size: 15, "aria-hidden": true } as const;
  if (item.kind === "conflict") {
    return (
      <li
        className="sync-item"
        data-kind="conflict"
        data-path={item.path}
        data-copy={item.copyPath}
      >
        <FileDiff {...iconProps} className="sync-item__icon" />
        <div className="sync-item__body">
          <strong className="sync-item__title">{attentionTexts.conflict(item.path)}</strong>
          {/* The engine's sentence names the copy; the line below stands in when it is empty. */}
          <span className="sync-item__text">
            {item.message !== "" ? item.message : attentionTexts.copyLine(item.copyPath)}
          </span>
          <div className="sync-item__actions">
            <button type="button" className="button" onClick={() => void sync.compare(item)}>
              {attentionTexts.compare}
            </button>
          </div>
        </div>
      </li>
    );
  }
  if (item.kind === "deletions") {
    return (
      <li className="sync-item" data-kind="deletions">
        <TriangleExclamationPoint {...iconProps} className="sync-item__icon" />
        <div className="sync-item__body">
          <strong className="sync-item__title">{attentionTexts.deletions}</strong>
          <span className="sync-item__text">{item.message}</span>
          <div className="sync-item__actions">
            <button
              type="button"
              className="button button--primary"
              disabled={busy}
              onClick={() => void sync.store.resolveDeletions("restore")}
            >
              {attentionTexts.restore}
            </button>
            <button
              type="button"
              className="button"
              disabled={busy}
              onClick={() => void sync.store.resolveDeletions("delete-here")}
            >
              {attentionTexts.deleteHere}
            </button>
          </div>
        </div>
      </li>
    );
  }
  return (
    <li className="sync-item" data-kind="failure" data-code={item.code}>
      <RotateCw {...iconProps} className="sync-item__icon" />
      <div className="sync-item__body">
        <strong className="sync-item__title">{attentionTexts.failure}</strong>
        <span className="sync-item__text">{item.message}</span>
        <div className="sync-item__actions">
          {item.canCreateFolder ? (
            <button
              type="button"
              className="button"
              disabled={busy}
              onClick={() => void sync.store.tryAgain(item, true)}
            >
              {attentionTexts.createFolder}
            </button>
          ) : null}
          <button
            type="button"
            className="button"
            disabled={busy}
            onClick={() => void sync.store.tryAgain(item)}
          >
            {attentionTexts.tryAgain}
          </button>
        </div>
      </div>
    </li>
  );
}

function Panel({ sync }: { sync: SyncServices }) {
  const shell = useShell();
  const { vaultId, status, busy, message } = useStore(sync.store);
  const line = footerStatus(status, Date.now());
  return (
    <section className="sync-panel" id="sync-attention" aria-label={attentionTexts.label}>
      {vaultId === null ? (
        <p className="panel__placeholder">{attentionTexts.noVault}</p>
      ) : status !== null && !status.configured ? (
        <>
          <p className="panel__placeholder">{attentionTexts.notSetUp}</p>
          <button type="button" className="button" onClick={() => shell.openSettings("Sync")}>
            {attentionTexts.openSettings}
          </button>
        </>
      ) : (
        <>
          {line !== null ? <p className="sync-panel__status">{line.text}</p> : null}
          {message !== null ? (
            <p className="sync-note" role="alert" data-tone="error">
              {message}
            </p>
          ) : null}
          {status !== null && status.attention.length > 0 ? (
            <ul className="sync-panel__items">
              {status.attention.map((item) => (
                <Item key={item.id} item={item} sync={sync} busy={busy} />
              ))}
            </ul>
          ) : (
            <p className="panel__placeholder">{attentionTexts.nothing}</p>
          )}
        </>
      )}
    </section>
  );
}

export function SyncAttentionPanel() {
  const sync = useSyncServices();
  return sync === null ? (
    <p className="panel__placeholder">{attentionTexts.noVault}</p>
  ) : (
    <Panel sync={sync} />
  );
}
