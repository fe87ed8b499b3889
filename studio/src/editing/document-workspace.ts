// The documents the window's tabs show, one model per buffer key. Models appear when a tab shows
// a document and go when no tab history refers to it any more (the consent step came first).
// Each registers with the consent step under its buffer key and the ids of the tabs showing it,
// and follows its tabs when they are retargeted after a rename or move. Untitled drafts typed
// while no Vault was open are stored as soon as one opens.

import { Observable } from "../shell/observable";
import type { ShellStore } from "../shell/shell-store";
import { activeTab, allTabs, currentEntry, type TabEntry } from "../shell/shell-state";
import { referencedDocuments } from "../shell/tabs";
import { parseLocator, titleForPath } from "../vault/locator";
import { consentTitles } from "../vault/messages";
import type { VaultStore } from "../vault/vault-store";
import type { VaultAdapter } from "../vault/adapter";
import type { ConsentCoordinatorStore } from "./consent-coordinator";
import { DocumentModel } from "./document-model";
import type { Scheduler } from "./save-types";
import type { SessionRegistry } from "./session-registry";

export const documentKind = "editor";

export interface DocumentWorkspaceOptions {
  readonly shell: ShellStore;
  readonly vault: VaultStore;
  readonly adapter: VaultAdapter;
  readonly registry: SessionRegistry;
  readonly consent: ConsentCoordinatorStore;
  readonly scheduler?: Scheduler;
  /** The locator of the active tab when it shows something other than a document (a board). */
  readonly activeOtherLocator?: () => string | undefined;
}

function isDocumentEntry(entry: TabEntry): entry is TabEntry & { resourceId: string } {
  return entry.kind === documentKind && entry.resourceId !== undefined;
}

export class DocumentWorkspace extends Observable<number> {
  private readonly options: DocumentWorkspaceOptions;
  private readonly models = new Map<string, DocumentModel>();
  private readonly staged = new Map<string, string>();
  private readonly registrations = new Map<string, { model: DocumentModel; undo: () => void }>();
  private version = 0;
  private vaultId: string | null;

  constructor(options: DocumentWorkspaceOptions) {
    super(0);
    this.options = options;
    this.vaultId = this.openVaultId();
    this.sync();
    options.shell.subscribe(() => this.sync());
    options.vault.subscribe(() => this.followVault());
  }

  model(resourceId: string): DocumentModel | undefined {
    return this.models.get(resourceId);
  }

  /** Whether a tab's document is the file at `locator`. */
  showsLocator(locator: string): boolean {
    for (const model of this.models.values()) if (model.locator === locator) return true;
    return false;
  }

  /** The model of the active tab's document, if it shows one. */
  activeModel(): DocumentModel | undefined {
    const tab = activeTab(this.options.shell.state);
    const entry = tab === undefined ? undefined : currentEntry(tab);
    return entry !== undefined && isDocumentEntry(entry)
      ? this.models.get(entry.resourceId)
      : undefined;
  }

  private openVaultId(): string | null {
    const vault = this.options.vault.getSnapshot().vault;
    return vault.phase === "open" ? vault.descriptor.vaultId : null;
  }

  private create(resourceId: string, entry: TabEntry): DocumentModel {
    const { shell, vault, adapter, registry, consent, scheduler } = this.options;
    const model: DocumentModel = new DocumentModel(
      {
        registry,
        scheduler,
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
        consumeRestore: (locator) => {
          const text = this.staged.get(locator);
          this.staged.delete(locator);
          return text;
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
        if (
          isDocumentEntry(entry) &&
          entry.locator !== undefined &&
          !locators.has(entry.resourceId)
        )
          locators.set(entry.resourceId, entry.locator);
      }
      const entry = currentEntry(tab);
      if (isDocumentEntry(entry) && !this.models.has(entry.resourceId)) {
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
    const active = this.activeModel();
    this.options.registry.activate(
      active?.locator ?? this.options.activeOtherLocator?.() ?? null,
    );
    if (changed) this.set(++this.version);
  }

  /** Untitled drafts written while no Vault was open are stored in the Vault that opens. */
  private followVault(): void {
    const vaultId = this.openVaultId();
    if (vaultId === this.vaultId) return;
    this.vaultId = vaultId;
    if (vaultId === null) return;
    for (const model of this.models.values()) void model.storeInOpenVault();
  }

  /** Every key that can close an editor: its buffer key and the tabs currently showing it. */
  private syncRegistrations(): void {
    const wanted = new Map<string, DocumentModel>();
    for (const [resourceId, model] of this.models) wanted.set(resourceId, model);
    for (const tab of allTabs(this.options.shell.state)) {
      const entry = currentEntry(tab);
      const model = isDocumentEntry(entry) ? this.models.get(entry.resourceId) : undefined;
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

  /**
   * "Restore": through the consent step, the document's tabs close, the recovery text is staged
   * and a tab opens on the document with it. True when it happened.
   */
  restore(locator: string, text: string): Promise<boolean> {
    const { shell } = this.options;
    return shell.runVaultWide(consentTitles.restore, async () => {
      shell.closeTabsByLocatorPrefix(locator);
      this.staged.set(locator, text);
      shell.openTab({
        kind: documentKind,
        title: titleForPath(parseLocator(locator).path),
        locator,
      });
      return true;
    });
  }

  /** "Open saved version": the document opens as it is on disk; its draft stays. */
  openSaved(locator: string): void {
    this.options.shell.openTab({
      kind: documentKind,
      title: titleForPath(parseLocator(locator).path),
      locator,
    });
  }

  /** Saves everything; false when some text is still not in the Vault. */
  async flushAll(): Promise<boolean> {
    const saved = await this.options.registry.flushAll();
    return saved && ![...this.models.values()].some((model) => model.holdsUnstoredText);
  }
}
