// The rail's way to the list of what sync needs the writer for, with how many items wait.
// Shown only for a Vault that has sync set up.

import { RefreshCw } from "lucide-react";
import { useShell } from "../shell/providers";
import { useStore } from "../shell/use-store";
import { syncRailTexts } from "./messages";
import type { SyncStore } from "./sync-store";
import { openSyncPanel, useSyncServices } from "./use-sync";
import "./sync.css";

function RailButton({ store }: { store: SyncStore }) {
  const shell = useShell();
  const { status } = useStore(store);
  if (status === null || !status.configured) return null;
  const count = status.attention.length;
  const label = syncRailTexts.label(count);
  return (
    <button
      type="button"
      className="rail__button sync-rail"
      data-rail-item=""
      id="sync-rail-button"
      aria-label={label}
      title={label}
      onClick={() => openSyncPanel(shell)}
    >
      <RefreshCw className="rail__icon" aria-hidden="true" />
      {count > 0 ? (
        <span className="sync-rail__badge" aria-hidden="true">
          {count}
        </span>
      ) : null}
    </button>
  );
}

export function SyncRailButton() {
  const sync = useSyncServices();
  return sync === null ? null : <RailButton store={sync.store} />;
}
