// The models behind the tabs of one kind, one per buffer key: a model appears when a tab shows
// its content and goes when no tab history refers to it any more (the consent step came first).
// Each is registered with the consent step under its buffer key and the ids of the tabs showing
// it, follows its tabs when they are retargeted after a rename or move, and stores what it holds
// only in memory once a Vault opens.

import { activeTab, allTabs, currentEntry, type TabEntry } from "../shell/shell-state";
import type { ShellStore } from "../shell/shell-store";
import { referencedDocuments } from "../shell/tabs";
import type { VaultStore } from "../vault/vault-store";
import type { ConsentCoordinatorStore, ConsentTarget } from "./consent-coordinator";

export interface TabModel extends ConsentTarget {
  readonly locator: string | undefined;
  retarget(locator: string): void;
  storeInOpenVault(): Promise<void>;
  dispose(): Promise<void>;
}

export interface TabModelsOptions<M extends TabModel> {
  readonly shell: ShellStore;
  readonly vault: VaultStore;
  readonly consent: ConsentCoordinatorStore;
  /** The tab entry kind these models show. */
  readonly kind: string;
  create(resourceId: string, entry: TabEntry): M;
}

type KindEntry = TabEntry & { resourceId: string };

export class TabModels<M extends TabModel> {
  private readonly models = new Map<string, M>();
  private readonly registrations = new Map<string, { model: M; undo: () => void }>();
  private vaultId: string | null;

  constructor(private readonly options: TabModelsOptions<M>) {
    this.vaultId = this.openVaultId();
  }

  get(resourceId: string): M | undefined {
    return this.models.get(resourceId);
  }

  values(): IterableIterator<M> {
    return this.models.values();
  }

  /** The model of the active tab, if it shows this kind. */
  active(): M | undefined {
    const tab = activeTab(this.options.shell.state);
    const entry = tab === undefined ? undefined : currentEntry(tab);
    return entry !== undefined && this.isKindEntry(entry)
      ? this.models.get(entry.resourceId)
      : undefined;
  }

  openVaultId(): string | null {
    const vault = this.options.vault.getSnapshot().vault;
    return vault.phase === "open" ? vault.descriptor.vaultId : null;
  }

  /** Whether a tab shows content of this kind now. */
  shown(): boolean {
    return allTabs(this.options.shell.state).some((tab) => this.isKindEntry(currentEntry(tab)));
  }

  private isKindEntry(entry: TabEntry): entry is KindEntry {
    return entry.kind === this.options.kind && entry.resourceId !== undefined;
  }

  /** Brings the models in line with the tabs; true when a model appeared or went. */
  sync(): boolean {
    const state = this.options.shell.state;
    let changed = false;
    const locators = new Map<string, string>();
    for (const tab of allTabs(state)) {
      for (const entry of tab.history) {
        if (
          this.isKindEntry(entry) &&
          entry.locator !== undefined &&
          !locators.has(entry.resourceId)
        )
          locators.set(entry.resourceId, entry.locator);
      }
      const entry = currentEntry(tab);
      if (this.isKindEntry(entry) && !this.models.has(entry.resourceId)) {
        this.models.set(entry.resourceId, this.options.create(entry.resourceId, entry));
        changed = true;
      }
    }
    const referenced = referencedDocuments(state);
    for (const [resourceId, model] of [...this.models]) {
      if (!referenced.has(resourceId)) {
        this.models.delete(resourceId);
        void model.dispose();
        changed = true;
        continue;
      }
      const locator = locators.get(resourceId);
      if (locator !== undefined && locator !== model.locator) model.retarget(locator);
    }
    this.syncRegistrations();
    return changed;
  }

  /** What was written while no Vault was open is stored in the Vault that opens. */
  followVault(): void {
    const vaultId = this.openVaultId();
    if (vaultId === this.vaultId) return;
    this.vaultId = vaultId;
    if (vaultId === null) return;
    for (const model of this.models.values()) void model.storeInOpenVault();
  }

  /** Every key that can close an editor: its buffer key and the tabs currently showing it. */
  private syncRegistrations(): void {
    const wanted = new Map<string, M>(this.models);
    for (const tab of allTabs(this.options.shell.state)) {
      const entry = currentEntry(tab);
      const model = this.isKindEntry(entry) ? this.models.get(entry.resourceId) : undefined;
      if (model !== undefined) wanted.set(tab.id, model);
    }
    for (const [key, registration] of [...this.registrations]) {
      if (wanted.get(key) === registration.model) continue;
      registration.undo();
      this.registrations.delete(key);
    }
    for (const [key, model] of wanted) {
      if (this.registrations.has(key)) continue;
      this.registrations.set(key, { model, undo: this.options.consent.register(key, model) });
    }
  }
}
