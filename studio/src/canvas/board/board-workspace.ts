// The boards the window's tabs show, one model per buffer key: models appear when a tab shows a
// board and go when no tab history refers to it any more (the consent step came first). Each is
// registered with the consent step under its buffer key and the tabs showing it.

import type { ConsentCoordinatorStore } from "../../editing/consent-coordinator";
import type { SessionRegistry } from "../../editing/session-registry";
import { Observable } from "../../shell/observable";
import type { ShellStore } from "../../shell/shell-store";
import { activeTab, allTabs, currentEntry, type TabEntry } from "../../shell/shell-state";
import { referencedDocuments } from "../../shell/tabs";
import type { VaultAdapter } from "../../vault/adapter";
import type { VaultStore } from "../../vault/vault-store";
import { BoardModel } from "./board-model";

export const boardKind = "canvas";

export interface BoardWorkspaceOptions {
  readonly shell: ShellStore;
  readonly vault: VaultStore;
  readonly adapter: VaultAdapter;
  readonly registry: SessionRegistry;
  readonly consent: ConsentCoordinatorStore;
}

function isBoardEntry(entry: TabEntry): entry is TabEntry & { resourceId: string } {
  return entry.kind === boardKind && entry.resourceId !== undefined;
}

export class BoardWorkspace extends Observable<number> {
  private readonly models = new Map<string, BoardModel>();
  private readonly registrations = new Map<string, { model: BoardModel; undo: () => void }>();
  private version = 0;
  private vaultId: string | null;

  constructor(private readonly options: BoardWorkspaceOptions) {
    super(0);
    this.vaultId = this.openVaultId();
    this.sync();
    options.shell.subscribe(() => this.sync());
    options.vault.subscribe(() => this.followVault());
  }

  model(resourceId: string): BoardModel | undefined {
    return this.models.get(resourceId);
  }

  activeModel(): BoardModel | undefined {
    const tab = activeTab(this.options.shell.state);
    const entry = tab === undefined ? undefined : currentEntry(tab);
    return entry !== undefined && isBoardEntry(entry)
      ? this.models.get(entry.resourceId)
      : undefined;
  }

  private openVaultId(): string | null {
    const vault = this.options.vault.getSnapshot().vault;
    return vault.phase === "open" ? vault.descriptor.vaultId : null;
  }

  private create(resourceId: string, entry: TabEntry): BoardModel {
    const { shell, vault, adapter, registry, consent } = this.options;
    const model: BoardModel = new BoardModel(
      {
        registry,
        openVaultId: () => this.openVaultId(),
        createDocument: (vaultId, path, contents) =>
          adapter.createDocument(vaultId, path, contents),
        defaultFolder: () => vault.newEntryFolder(),
        rememberWorkingFolder: (vaultId, folder) => vault.noteWorkingFolder(vaultId, folder),
        rescan: () => void vault.scan(),
        promote: (locator, title) => {
          for (const tab of allTabs(shell.state)) {
            if (currentEntry(tab).resourceId === resourceId)
              shell.promoteDraftTab(tab.id, locator, title);
          }
        },
        edited: () => consent.changed(resourceId),
        isActive: () => this.activeModel() === model,
      },
      { locator: entry.locator, draftFolder: entry.draftFolder },
    );
    return model;
  }

  private sync(): void {
    const state = this.options.shell.state;
    let changed = false;
    const locators = new Map<string, string>();
    for (const tab of allTabs(state)) {
      for (const entry of tab.history) {
        if (isBoardEntry(entry) && entry.locator !== undefined && !locators.has(entry.resourceId))
          locators.set(entry.resourceId, entry.locator);
      }
      const entry = currentEntry(tab);
      if (isBoardEntry(entry) && !this.models.has(entry.resourceId)) {
        this.models.set(entry.resourceId, this.create(entry.resourceId, entry));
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
    if (changed) this.set(++this.version);
  }

  private followVault(): void {
    const vaultId = this.openVaultId();
    if (vaultId === this.vaultId) return;
    this.vaultId = vaultId;
    if (vaultId === null) return;
    for (const model of this.models.values()) void model.storeInOpenVault();
  }

  private syncRegistrations(): void {
    const wanted = new Map<string, BoardModel>(this.models);
    for (const tab of allTabs(this.options.shell.state)) {
      const entry = currentEntry(tab);
      const model = isBoardEntry(entry) ? this.models.get(entry.resourceId) : undefined;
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

  /** True while some unsaved board holds cards that have nowhere to go yet. */
  holdsUnstoredBoards(): boolean {
    return [...this.models.values()].some((model) => model.holdsUnstoredBoard);
  }
}
