// The Vault state of the Studio: which Vault is open, the attempt to open one, what its scan
// holds, the known Vaults and recent documents. Every asynchronous answer is checked against the
// attempt number, the open Vault and the operation generation before it is applied. Opening,
// switching and closing live here; the Vault's contents and its entries have modules of their own
// that share this store's snapshot through a `VaultContext`.

import type { Preferences } from "../shell/preferences";
import type { PreviewBytes } from "./preview-bytes";
import { Observable } from "../shell/observable";
import type { VaultAdapter } from "./adapter";
import type { NewEntryKind } from "./entry-names";
import { failureText } from "./errors";
import {
  activeKnownVault,
  forgetVault,
  knownRoots,
  readLastVaultRoot,
  readRecency,
  readVaultRegistry,
  rememberVault,
  sectionNames,
  writeVaultRegistry,
  type VaultRegistry,
} from "./known-vaults";
import { consentTitles, pickerFailure, recoveryCheckFailure, retireFailure } from "./messages";
import { describeOpenFailure } from "./open-failure";
import type { VaultContext } from "./vault-context";
import { VaultContents } from "./vault-contents";
import { VaultEntries } from "./vault-entries";
import type {
  Contents,
  NamedCreation,
  ExportState,
  OpenAttempt,
  OpenMode,
  RecoveryState,
  VaultPhase,
  VaultSnapshot,
  VaultWorkspace,
  WispSources,
} from "./vault-state";
import type { ExportMode, LibraryEntry, VaultDescriptor } from "./wire";

export type {
  Contents,
  ExportState,
  NamedCreation,
  OpenAttempt,
  OpenMode,
  RecoveryState,
  VaultPhase,
  VaultSnapshot,
  VaultWorkspace,
  WispSources,
};

export interface VaultStoreOptions {
  readonly adapter: VaultAdapter;
  readonly preferences: Preferences;
  readonly now?: () => number;
  /** The recovery check run between opening a Vault and showing it. */
  readonly recoveryCheck?: (vaultId: string) => Promise<unknown>;
  readonly wispSources?: WispSources;
}

/** A workspace without tabs: Vault-wide actions simply run. */
const bareWorkspace: VaultWorkspace = {
  runVaultWide: (_title, action) => action().catch(() => false),
  closeTabsByLocatorPrefix() {},
  retargetTabs() {},
  openTab() {},
  activeLocator: () => undefined,
};

export class VaultStore extends Observable<VaultSnapshot> {
  private readonly adapter: VaultAdapter;
  private readonly preferences: Preferences;
  private readonly now: () => number;
  private readonly recoveryCheck: (vaultId: string) => Promise<unknown>;
  private workspace: VaultWorkspace = bareWorkspace;
  private readonly contents: VaultContents;
  private readonly entries: VaultEntries;
  private attemptNumber = 0;
  private reopened = false;

  constructor(options: VaultStoreOptions) {
    const registry = readVaultRegistry(options.preferences.readSection(sectionNames.registry));
    super({
      vault: { phase: "closed" },
      attempt: { status: "idle" },
      contents: { status: "idle" },
      registry,
      recency: readRecency(options.preferences.readSection(sectionNames.recency)),
      notice: null,
      operationMessage: null,
      exportState: null,
      renameTarget: null,
      selectedFolder: null,
    });
    this.adapter = options.adapter;
    this.preferences = options.preferences;
    this.now = options.now ?? (() => Date.now());
    this.recoveryCheck = options.recoveryCheck ?? ((vaultId) => this.adapter.recover(vaultId));
    const context: VaultContext = {
      adapter: this.adapter,
      preferences: this.preferences,
      now: this.now,
      wispSources: options.wispSources,
      snapshot: () => this.getSnapshot(),
      patch: (change) => this.patch(change),
      openDescriptor: () => this.openDescriptor(),
      isOpen: (vaultId) => this.isOpen(vaultId),
      workspace: () => this.workspace,
    };
    this.contents = new VaultContents(context);
    this.entries = new VaultEntries(context, this.contents);
  }

  /** The shell supplies tabs and the consent step once it exists. */
  setWorkspace(workspace: VaultWorkspace): void {
    this.workspace = workspace;
  }

  get available(): boolean {
    return this.adapter.available;
  }

  private patch(change: Partial<VaultSnapshot>): void {
    this.set({ ...this.getSnapshot(), ...change });
  }

  private openDescriptor(): VaultDescriptor | null {
    const vault = this.getSnapshot().vault;
    return vault.phase === "open" ? vault.descriptor : null;
  }

  private isOpen(vaultId: string): boolean {
    return this.openDescriptor()?.vaultId === vaultId;
  }

  private saveRegistry(registry: VaultRegistry): void {
    this.preferences.writeSection(sectionNames.registry, writeVaultRegistry(registry));
    this.patch({ registry });
  }

  private clearLastVault(): void {
    this.preferences.writeSection(sectionNames.lastVault, undefined);
  }

  // --- Opening ---------------------------------------------------------------------------------

  /** Once per window: the active known Vault, else the older `lastVault`, opens quietly. */
  async reopenLast(): Promise<void> {
    if (this.reopened) return;
    this.reopened = true;
    // Outside the desktop program nothing can open; the remembered Vault must not be forgotten.
    if (!this.adapter.available) return;
    const registry = this.getSnapshot().registry;
    const root =
      activeKnownVault(registry)?.root ??
      readLastVaultRoot(this.preferences.readSection(sectionNames.lastVault));
    if (root === null) return;
    await this.performOpen(root, { adoptIfPlain: false }, ++this.attemptNumber, true);
  }

  async chooseAndOpen(mode: OpenMode = {}): Promise<void> {
    this.patch({ notice: null });
    let root: string | null;
    try {
      root = await this.adapter.pickDirectory();
    } catch {
      this.patch({ notice: pickerFailure });
      return;
    }
    if (root !== null) await this.openRoot(root, mode);
  }

  chooseAndCreate(): Promise<void> {
    return this.chooseAndOpen({ create: true });
  }

  /** Opens (or creates) the Vault at `root` under the consent step "Open Vault". */
  async openRoot(root: string, mode: OpenMode = {}): Promise<void> {
    const attempt = ++this.attemptNumber;
    if (this.openDescriptor() === null) {
      // With no Vault open, no editor shows a Vault's document: the only editors are untitled
      // drafts held in memory, and the Vault that opens is where they get stored. Opening closes
      // none of them, so there is nothing to ask consent for.
      await this.performOpen(root, mode, attempt, false);
      return;
    }
    await this.workspace.runVaultWide(
      consentTitles.openVault,
      () => this.performOpen(root, mode, attempt, false),
      { closesDocuments: true },
    );
  }

  /** "Open it as a TAVO Vault": the plain folder of the failed attempt is adopted. */
  adoptFailedFolder(): Promise<void> {
    const attempt = this.getSnapshot().attempt;
    if (attempt.status !== "failed" || attempt.failure.adoptableRoot === undefined)
      return Promise.resolve();
    return this.openRoot(attempt.failure.adoptableRoot, { adoptIfPlain: true });
  }

  /** "Open <name> instead": the Vault the chosen folder overlaps. */
  openEnclosingVault(): Promise<void> {
    const attempt = this.getSnapshot().attempt;
    if (attempt.status !== "failed" || attempt.failure.enclosingRoot === undefined)
      return Promise.resolve();
    return this.openRoot(attempt.failure.enclosingRoot, {});
  }

  /** "Choose another folder": the picker again, for the same kind of attempt. */
  chooseAnotherFolder(): Promise<void> {
    const attempt = this.getSnapshot().attempt;
    return this.chooseAndOpen(attempt.status === "failed" ? { create: attempt.mode.create } : {});
  }

  /** "Keep this Vault": the failure notice goes away, the open Vault stays. */
  dismissFailure(): void {
    if (this.getSnapshot().attempt.status === "failed") this.patch({ attempt: { status: "idle" } });
  }

  private async performOpen(
    root: string,
    mode: OpenMode,
    attempt: number,
    quiet: boolean,
  ): Promise<boolean> {
    if (attempt !== this.attemptNumber) return false;
    this.patch({ attempt: { status: "opening", step: "opening" } });
    const roots = knownRoots(this.getSnapshot().registry);
    let opened;
    try {
      opened = mode.create
        ? await this.adapter.createVault(root, roots)
        : await this.adapter.openVault(root, mode.adoptIfPlain === true, roots);
    } catch (error) {
      if (attempt !== this.attemptNumber) return false;
      if (quiet) {
        this.clearLastVault();
        this.patch({ attempt: { status: "idle" } });
      } else {
        this.patch({
          attempt: {
            status: "failed",
            failure: describeOpenFailure(error, root, mode.create === true),
            mode,
          },
        });
      }
      return false;
    }
    if (attempt !== this.attemptNumber) return false;
    this.patch({ attempt: { status: "opening", step: "recovering" } });
    const recovery = await this.checkRecovery(opened.descriptor.vaultId);
    if (attempt !== this.attemptNumber) return false;

    const previous = this.openDescriptor();
    this.saveRegistry(rememberVault(this.getSnapshot().registry, opened.descriptor, this.now()));
    this.clearLastVault();
    this.patch({
      vault: {
        phase: "open",
        descriptor: opened.descriptor,
        origin: opened.origin,
        recovery,
        retrying: false,
      },
      attempt: { status: "idle" },
      contents: { status: "idle" },
      notice: null,
      operationMessage: null,
      exportState: null,
      renameTarget: null,
      selectedFolder: null,
    });
    void this.scan();
    if (previous !== null && previous.vaultId !== opened.descriptor.vaultId) {
      await this.adapter.closeVault(previous.vaultId).catch(() => undefined);
    }
    return true;
  }

  private async checkRecovery(vaultId: string): Promise<RecoveryState> {
    try {
      return { status: "checked", report: await this.recoveryCheck(vaultId) };
    } catch (error) {
      return { status: "failed", message: failureText(error, recoveryCheckFailure) };
    }
  }

  /** "Check again": the recovery check of the open Vault runs once more. */
  async recheckRecovery(): Promise<void> {
    const vault = this.getSnapshot().vault;
    if (vault.phase !== "open") return;
    const vaultId = vault.descriptor.vaultId;
    this.patch({ vault: { ...vault, retrying: true } });
    const recovery = await this.checkRecovery(vaultId);
    const current = this.getSnapshot().vault;
    if (current.phase === "open" && current.descriptor.vaultId === vaultId) {
      this.patch({ vault: { ...current, recovery, retrying: false } });
    }
  }

  // --- Switching, closing, forgetting ----------------------------------------------------------

  async switchTo(vaultId: string): Promise<void> {
    if (this.isOpen(vaultId)) return;
    const known = this.getSnapshot().registry.vaults.find((v) => v.vaultId === vaultId);
    if (known !== undefined) await this.openRoot(known.root);
  }

  async closeVault(): Promise<void> {
    const descriptor = this.openDescriptor();
    if (descriptor === null) return;
    await this.workspace.runVaultWide(
      consentTitles.closeVault,
      async () => {
        if (!this.isOpen(descriptor.vaultId)) return false;
        this.patch({
          vault: { phase: "closed" },
          contents: { status: "idle" },
          exportState: null,
          operationMessage: null,
          notice: null,
          renameTarget: null,
          selectedFolder: null,
        });
        this.saveRegistry({ ...this.getSnapshot().registry, activeVaultId: null });
        this.clearLastVault();
        await this.adapter.closeVault(descriptor.vaultId).catch(() => undefined);
        return true;
      },
      { closesDocuments: true },
    );
  }

  /** "Remove from list": forgets a known Vault other than the open one. */
  removeFromList(vaultId: string): void {
    if (this.isOpen(vaultId)) return;
    this.saveRegistry(forgetVault(this.getSnapshot().registry, vaultId));
  }

  /** "Stop using as a Vault": retires a known Vault other than the open one, then forgets it. */
  async retire(vaultId: string): Promise<boolean> {
    if (this.isOpen(vaultId)) return false;
    const known = this.getSnapshot().registry.vaults.find((v) => v.vaultId === vaultId);
    if (known === undefined) return false;
    this.patch({ notice: null });
    try {
      await this.adapter.retireVault(known.root, known.vaultId);
    } catch {
      this.patch({ notice: retireFailure });
      return false;
    }
    this.saveRegistry(forgetVault(this.getSnapshot().registry, vaultId));
    return true;
  }

  // --- Contents, entries, recent documents (their own modules) -------------------------------

  scan(): Promise<void> {
    return this.contents.scan();
  }

  newEntryFolder(): string {
    return this.entries.newEntryFolder();
  }

  selectFolder(folder: string | null): void {
    this.entries.selectFolder(folder);
  }

  noteWorkingFolder(vaultId: string, folder: string): void {
    this.entries.noteWorkingFolder(vaultId, folder);
  }

  createUntitled(kind: NewEntryKind, folder?: string): Promise<LibraryEntry | null> {
    return this.entries.createUntitled(kind, folder);
  }

  createUntitledFolder(parent?: string): Promise<LibraryEntry | null> {
    return this.entries.createUntitledFolder(parent);
  }

  createNamed(kind: NewEntryKind, name: string, folder?: string): Promise<NamedCreation> {
    return this.entries.createNamed(kind, name, folder);
  }

  createFolder(name: string, parent?: string): Promise<LibraryEntry | null> {
    return this.entries.createFolder(name, parent);
  }

  startRename(path: string): void {
    this.entries.startRename(path);
  }

  finishRename(): void {
    this.entries.finishRename();
  }

  rename(path: string, newName: string): Promise<boolean> {
    return this.entries.rename(path, newName);
  }

  move(path: string, destinationFolder: string): Promise<boolean> {
    return this.entries.move(path, destinationFolder);
  }

  trash(path: string): Promise<boolean> {
    return this.entries.trash(path);
  }

  openInDefaultApp(path: string): Promise<boolean> {
    return this.entries.openInDefaultApp(path);
  }

  exportVault(mode: ExportMode): Promise<void> {
    return this.contents.exportVault(mode);
  }

  recordRecent(locator: string, title: string): void {
    this.contents.recordRecent(locator, title);
  }

  readBytes(path: string): Promise<PreviewBytes> {
    return this.contents.readBytes(path);
  }
}
