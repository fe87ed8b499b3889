// Sync's part of the window, put together once at start-up: the client, the status store that
// follows the open Vault, the Settings section's form, and "Compare" on a conflict copy.

import type { EditingSurface } from "../editing/editing-services";
import type { ReadableStore } from "../shell/observable";
import { VaultChangeEvents } from "../vault/change-events";
import type { Transport } from "../vault/transport";
import type { VaultSnapshot } from "../vault/vault-state";
import { compareCopy, type ConflictItem } from "./copy-review";
import { editingReviewHost } from "./review-host";
import { SyncSetupForm } from "./setup-form";
import { SyncClient } from "./sync-client";
import { SyncStore } from "./sync-store";

export interface SyncServices {
  readonly store: SyncStore;
  readonly form: SyncSetupForm;
  /** "Compare": opens the review of the file against its conflict copy. */
  compare(item: ConflictItem): Promise<void>;
}

export interface SyncServicesOptions {
  readonly transport: Transport;
  readonly vault: ReadableStore<VaultSnapshot>;
  readonly surface?: EditingSurface;
  trash(path: string): Promise<boolean>;
}

export function createSyncServices(options: SyncServicesOptions): SyncServices {
  const client = new SyncClient(options.transport);
  const store = new SyncStore(client, options.vault);
  const form = new SyncSetupForm(client, store);
  const surface = options.surface;
  const host =
    surface === undefined
      ? null
      : editingReviewHost({
          surface,
          changes: new VaultChangeEvents(options.transport),
          trash: options.trash,
          report: (message) => store.report(message),
          refresh: () => void store.refresh(),
        });
  store.start();
  return {
    store,
    form,
    compare: async (item) => {
      const vaultId = store.getSnapshot().vaultId;
      if (host === null || vaultId === null) return;
      const refusal = await compareCopy(host, vaultId, item);
      if (refusal !== null && store.getSnapshot().vaultId === vaultId) store.report(refusal);
    },
  };
}
