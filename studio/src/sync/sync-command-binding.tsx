// Hands the registry's sync entries what they act on: the open Vault's sync, in the state the
// engine last reported. Drawn once inside the Studio's providers.

import { useEffect } from "react";
import { windowCommandHost, type SyncCommandState } from "../commands/window-command-host";
import { useStore } from "../shell/use-store";
import type { SyncStore } from "./sync-store";
import type { SyncStatus } from "./sync-wire";
import { useSyncServices } from "./use-sync";

export function commandState(status: SyncStatus | null): SyncCommandState {
  if (status === null || !status.configured) return "unset";
  if (!status.enabled) return "off";
  return status.paused || status.phase === "paused" ? "paused" : "running";
}

function Binding({ store }: { store: SyncStore }) {
  const { status } = useStore(store);
  const state = commandState(status);
  useEffect(
    () =>
      windowCommandHost.provide({
        sync: {
          state,
          now: () => void store.syncNow(),
          pause: () => void store.pause(),
          resume: () => void store.resume(),
        },
      }),
    [store, state],
  );
  return null;
}

export function SyncCommandBinding() {
  const sync = useSyncServices();
  return sync === null ? null : <Binding store={sync.store} />;
}
