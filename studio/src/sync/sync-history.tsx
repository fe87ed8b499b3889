// What sync did in the open Vault, newest first, from the log the engine keeps: a section of
// the History page, drawn only for a Vault that has sync set up.

import { useEffect } from "react";
import { formatDate, formatTimeOfDay } from "../pages/format";
import { useStore } from "../shell/use-store";
import { syncHistoryTexts } from "./messages";
import type { SyncStore } from "./sync-store";
import { useSyncServices } from "./use-sync";
import "./sync.css";

function History({ store }: { store: SyncStore }) {
  const { vaultId, status, history } = useStore(store);
  const configured = status?.configured === true;
  useEffect(() => {
    if (vaultId !== null && configured) void store.loadHistory();
  }, [store, vaultId, configured]);
  if (!configured) return null;
  const entries = history.status === "ready" || history.status === "loading" ? history.entries : [];
  return (
    <section className="sync-history" aria-label={syncHistoryTexts.label}>
      <h2 className="history-day__title">{syncHistoryTexts.title}</h2>
      {history.status === "failed" ? (
        <p className="history-empty" role="alert">
          {history.message}
        </p>
      ) : history.status === "ready" && entries.length === 0 ? (
        <p className="history-empty">{syncHistoryTexts.empty}</p>
      ) : (
        <ul className="history-rows">
          {entries.map((entry, index) => (
            <li
              key={`${entry.at}-${index}`}
              className="sync-history__row"
              data-action={entry.action}
              data-path={entry.path}
            >
              <span className="history-row__title">{entry.path}</span>
              <span className="history-row__event">{syncHistoryTexts.actions[entry.action]}</span>
              <span className="history-row__detail">{entry.detail}</span>
              <time className="history-row__time" dateTime={new Date(entry.at).toISOString()}>
                {`${formatDate(entry.at)} ${formatTimeOfDay(entry.at)}`}
              </time>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

export function SyncHistory() {
  const sync = useSyncServices();
  return sync === null ? null : <History store={sync.store} />;
}
