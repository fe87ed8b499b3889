// A selection waiting to be handed to Wisp belongs to the Vault it was made in: when the source
// registry moves to another Vault (or the Vault closes), the waiting hand-over is dropped.

import type { ReadableStore } from "../../shell/observable";
import type { RegistrySnapshot } from "./source-registry";

export interface PendingHandover {
  take(): unknown;
}

/** Drops the pending hand-over whenever the registry's Vault or scope changes. */
export function clearHandoverOnRegistryChange(
  registry: ReadableStore<Pick<RegistrySnapshot, "vaultId" | "scope">>,
  handover: PendingHandover,
): () => void {
  let { vaultId, scope } = registry.getSnapshot();
  return registry.subscribe(() => {
    const now = registry.getSnapshot();
    if (now.vaultId === vaultId && now.scope === scope) return;
    vaultId = now.vaultId;
    scope = now.scope;
    handover.take();
  });
}

/**
 * Drops the pending hand-over whenever the open Vault changes or closes, from start-up on: a
 * selection can wait before any Wisp surface has loaded the source registry.
 */
export function clearHandoverOnVaultChange(
  vaultId: ReadableStore<string | null>,
  handover: PendingHandover,
): () => void {
  let current = vaultId.getSnapshot();
  return vaultId.subscribe(() => {
    const now = vaultId.getSnapshot();
    if (now === current) return;
    current = now;
    handover.take();
  });
}
