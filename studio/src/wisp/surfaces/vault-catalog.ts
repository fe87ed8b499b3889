// The catalog "Add a source" reads: the documents the source registry offers for the Vault that
// is open now. With no Vault open nothing is offered, and the registry lets go of its handles.

import { Observable, type ReadableStore } from "../../shell/observable";
import type { VaultSnapshot } from "../../vault/vault-state";
import type { SourceOffer, WispSource } from "../sources/source";
import type { SourceRegistry } from "../sources/source-registry";
import type { CatalogSnapshot, SourceCatalog } from "./source-catalog";

export function openVaultId(snapshot: VaultSnapshot): string | null {
  return snapshot.vault.phase === "open" ? snapshot.vault.descriptor.vaultId : null;
}

const noOffers: readonly SourceOffer[] = [];

export class VaultCatalog extends Observable<CatalogSnapshot> implements SourceCatalog {
  constructor(
    private readonly vault: ReadableStore<VaultSnapshot>,
    private readonly registry: SourceRegistry,
  ) {
    super({ vaultId: null, offers: noOffers });
    vault.subscribe(this.refresh);
    registry.subscribe(this.refresh);
    this.refresh();
  }

  source(sourceId: string): WispSource | null {
    const { vaultId } = this.getSnapshot();
    const source = this.registry.source(sourceId);
    return source !== null && vaultId !== null && source.vaultId === vaultId ? source : null;
  }

  private readonly refresh = (): void => {
    const vaultId = openVaultId(this.vault.getSnapshot());
    if (vaultId === null) this.registry.closed();
    const registered = this.registry.getSnapshot();
    const offers =
      vaultId !== null && registered.vaultId === vaultId ? registered.offers : noOffers;
    const shown = this.getSnapshot();
    if (shown.vaultId !== vaultId || shown.offers !== offers) this.set({ vaultId, offers });
  };
}
