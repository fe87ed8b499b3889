// The Vault state of the Studio: which Vault is open, the attempt to open one, what its scan
// holds, the known Vaults and recent documents. Every asynchronous answer is checked against the
// attempt number, the open Vault and the operation generation before it is applied.

import type { Preferences } from "../shell/preferences";
import { Observable } from "../shell/observable";
import type { VaultAdapter } from "./adapter";
import { emptyCanvasText } from "./adapter";
import { failureText, VaultOperationError } from "./errors";
import { exportNotice } from "./export-notice";
import {
  maxUntitledAttempts,
  targetFolder,
  untitledFolderName,
  untitledPath,
  withExtension,
  type NewEntryKind,
} from "./entry-names";
import {
  activeKnownVault,
  forgetVault,
  knownRoots,
  readLastVaultRoot,
  readRecency,
  readVaultRegistry,
  readWorkingFolders,
  recordRecent,
  relocateRecent,
  rememberVault,
  sectionNames,
  setWorkingFolder,
  writeRecency,
  writeVaultRegistry,
  writeWorkingFolders,
  type Recency,
  type VaultRegistry,
  type WorkingFolders,
} from "./known-vaults";
import { formatLocator, joinPath, parentFolder, titleForPath, tryParseLocator } from "./locator";
import {
  consentTitles,
  entryTexts,
  exportPickerFailure,
  exportTexts,
  pickerFailure,
  recoveryCheckFailure,
  retireFailure,
  scanTexts,
} from "./messages";
import { describeOpenFailure } from "./open-failure";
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
import {
  decodeBase64,
  type ExportMode,
  type LibraryEntry,
  type ScanResult,
  type VaultDescriptor,
} from "./wire";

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
  private readonly wispSources: WispSources | undefined;
  private workspace: VaultWorkspace = bareWorkspace;
  private workingFolders: WorkingFolders;
  private attemptNumber = 0;
  /** Raised by every rename, move and trash: a scan that started before is out of date. */
  private generation = 0;
  private scanNumber = 0;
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
    this.wispSources = options.wispSources;
    this.workingFolders = readWorkingFolders(
      options.preferences.readSection(sectionNames.workingFolder),
    );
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

  // --- Scan ------------------------------------------------------------------------------------

  async scan(): Promise<void> {
    const descriptor = this.openDescriptor();
    if (descriptor === null) return;
    const generation = this.generation;
    const number = ++this.scanNumber;
    const before = this.getSnapshot().contents;
    const previous =
      before.status === "ready"
        ? before.scan
        : before.status === "loading"
          ? before.previous
          : null;
    this.patch({
      contents: previous == null ? { status: "loading" } : { status: "loading", previous },
    });
    const current = () =>
      this.isOpen(descriptor.vaultId) &&
      generation === this.generation &&
      number === this.scanNumber;
    let scan: ScanResult;
    try {
      scan = await this.adapter.scan(descriptor.vaultId);
    } catch {
      if (current()) this.patch({ contents: { status: "failed", message: scanTexts.failed } });
      return;
    }
    if (!current()) return;
    this.patch({ contents: { status: "ready", scan } });
    if (!scan.truncated) {
      this.wispSources?.existingMarkdown(
        descriptor.vaultId,
        scan.entries
          .filter((e) => e.kind === "markdown")
          .map((e) => formatLocator(descriptor.vaultId, e.path)),
      );
    }
  }

  // --- Entries ---------------------------------------------------------------------------------

  /** The open Vault for an entry operation, or null with "No Vault is open." shown. */
  private beginOperation(): VaultDescriptor | null {
    const descriptor = this.openDescriptor();
    this.patch({ operationMessage: descriptor === null ? entryTexts.noVault : null });
    return descriptor;
  }

  private failOperation(vaultId: string, error: unknown, fallback: string): void {
    if (this.isOpen(vaultId)) this.patch({ operationMessage: failureText(error, fallback) });
  }

  /** The folder new entries go to. */
  newEntryFolder(): string {
    const descriptor = this.openDescriptor();
    if (descriptor === null) return "";
    const snapshot = this.getSnapshot();
    const active = tryParseLocator(this.workspace.activeLocator() ?? "");
    const activeFolder = active?.vaultId === descriptor.vaultId ? parentFolder(active.path) : null;
    const entries = snapshot.contents.status === "ready" ? snapshot.contents.scan.entries : null;
    return targetFolder(
      [snapshot.selectedFolder, activeFolder, this.workingFolders.vaults[descriptor.vaultId]],
      entries,
    );
  }

  selectFolder(folder: string | null): void {
    const descriptor = this.openDescriptor();
    this.patch({ selectedFolder: folder });
    if (descriptor !== null && folder !== null)
      this.rememberWorkingFolder(descriptor.vaultId, folder);
  }

  /** A document was stored in `folder` from elsewhere (a new tab's first edit). */
  noteWorkingFolder(vaultId: string, folder: string): void {
    if (this.isOpen(vaultId)) this.rememberWorkingFolder(vaultId, folder);
  }

  private rememberWorkingFolder(vaultId: string, folder: string): void {
    this.workingFolders = setWorkingFolder(this.workingFolders, vaultId, folder);
    this.preferences.writeSection(
      sectionNames.workingFolder,
      writeWorkingFolders(this.workingFolders),
    );
  }

  /** Creates "Untitled" (or "Untitled <n>") and opens it with its name ready to edit. */
  async createUntitled(kind: NewEntryKind, folder?: string): Promise<LibraryEntry | null> {
    const descriptor = this.beginOperation();
    if (descriptor === null) return null;
    const where = folder ?? this.newEntryFolder();
    for (let n = 1; n <= maxUntitledAttempts; n += 1) {
      try {
        const entry = await this.adapter.createDocument(
          descriptor.vaultId,
          untitledPath(kind, where, n),
          kind === "canvas" ? emptyCanvasText : null,
        );
        this.created(descriptor.vaultId, kind, entry, where);
        return entry;
      } catch (error) {
        if (error instanceof VaultOperationError && error.code === "already_exists") continue;
        this.failOperation(descriptor.vaultId, error, entryTexts.createFailed);
        return null;
      }
    }
    this.failOperation(descriptor.vaultId, null, entryTexts.noUntitledName);
    return null;
  }

  /** Creates the folder "Untitled" (or "Untitled <n>") and opens its name for editing. */
  async createUntitledFolder(parent?: string): Promise<LibraryEntry | null> {
    const descriptor = this.beginOperation();
    if (descriptor === null) return null;
    const where = parent ?? this.newEntryFolder();
    for (let n = 1; n <= maxUntitledAttempts; n += 1) {
      let entry: LibraryEntry;
      try {
        entry = await this.adapter.createFolder(
          descriptor.vaultId,
          joinPath(where, untitledFolderName(n)),
        );
      } catch (error) {
        if (error instanceof VaultOperationError && error.code === "already_exists") continue;
        this.failOperation(descriptor.vaultId, error, entryTexts.createFailed);
        return null;
      }
      if (this.isOpen(descriptor.vaultId)) {
        this.patch({ renameTarget: entry.path });
        void this.scan();
      }
      return entry;
    }
    this.failOperation(descriptor.vaultId, null, entryTexts.noUntitledName);
    return null;
  }

  async createNamed(kind: NewEntryKind, name: string, folder?: string): Promise<NamedCreation> {
    const descriptor = this.beginOperation();
    if (descriptor === null) return { status: "failed" };
    const where = folder ?? this.newEntryFolder();
    try {
      const entry = await this.adapter.createDocument(
        descriptor.vaultId,
        joinPath(where, withExtension(kind, name)),
        kind === "canvas" ? emptyCanvasText : null,
      );
      this.created(descriptor.vaultId, kind, entry, where, false);
      return { status: "created", entry };
    } catch (error) {
      if (error instanceof VaultOperationError && error.code === "already_exists")
        return { status: "taken" };
      this.failOperation(descriptor.vaultId, error, entryTexts.createFailed);
      return { status: "failed" };
    }
  }

  async createFolder(name: string, parent?: string): Promise<LibraryEntry | null> {
    const descriptor = this.beginOperation();
    if (descriptor === null) return null;
    try {
      const entry = await this.adapter.createFolder(
        descriptor.vaultId,
        joinPath(parent ?? this.newEntryFolder(), name),
      );
      if (this.isOpen(descriptor.vaultId)) void this.scan();
      return entry;
    } catch (error) {
      this.failOperation(descriptor.vaultId, error, entryTexts.createFailed);
      return null;
    }
  }

  private created(
    vaultId: string,
    kind: NewEntryKind,
    entry: LibraryEntry,
    folder: string,
    rename = true,
  ): void {
    if (!this.isOpen(vaultId)) return;
    this.rememberWorkingFolder(vaultId, folder);
    this.workspace.openTab({
      kind: kind === "document" ? "editor" : "canvas",
      title: titleForPath(entry.path),
      locator: formatLocator(vaultId, entry.path),
    });
    if (rename) this.patch({ renameTarget: entry.path });
    void this.scan();
  }

  /** Opens an entry's name for editing where it is listed. */
  startRename(path: string): void {
    if (this.openDescriptor() !== null) this.patch({ renameTarget: path });
  }

  finishRename(): void {
    this.patch({ renameTarget: null });
  }

  async rename(path: string, newName: string): Promise<boolean> {
    return this.relocate(consentTitles.rename, path, (vaultId) =>
      this.adapter.renameEntry(vaultId, path, newName),
    );
  }

  async move(path: string, destinationFolder: string): Promise<boolean> {
    return this.relocate(consentTitles.move, path, (vaultId) =>
      this.adapter.moveEntry(vaultId, path, destinationFolder),
    );
  }

  private async relocate(
    title: string,
    path: string,
    change: (vaultId: string) => Promise<LibraryEntry>,
  ): Promise<boolean> {
    const descriptor = this.beginOperation();
    if (descriptor === null) return false;
    const vaultId = descriptor.vaultId;
    return this.workspace.runVaultWide(title, async () => {
      let entry: LibraryEntry;
      try {
        entry = await change(vaultId);
      } catch (error) {
        this.failOperation(vaultId, error, entryTexts.changeFailed);
        return false;
      }
      this.generation += 1;
      if (!this.isOpen(vaultId)) return true;
      const from = formatLocator(vaultId, path);
      const to = formatLocator(vaultId, entry.path);
      const title = titleForPath(entry.path);
      this.workspace.retargetTabs(from, to, title);
      this.wispSources?.relocate(from, to);
      const recency = relocateRecent(this.getSnapshot().recency, vaultId, path, entry.path, title);
      this.saveRecency(recency);
      const target = this.getSnapshot().renameTarget;
      if (target !== null && (target === path || target.startsWith(`${path}/`))) {
        this.patch({ renameTarget: entry.path + target.slice(path.length) });
      }
      void this.scan();
      return true;
    });
  }

  async trash(path: string): Promise<boolean> {
    const descriptor = this.beginOperation();
    if (descriptor === null) return false;
    const vaultId = descriptor.vaultId;
    return this.workspace.runVaultWide(consentTitles.trash, async () => {
      this.workspace.closeTabsByLocatorPrefix(formatLocator(vaultId, path));
      try {
        await this.adapter.trashEntry(vaultId, path);
      } catch (error) {
        this.failOperation(vaultId, error, entryTexts.changeFailed);
        return false;
      }
      this.generation += 1;
      if (this.isOpen(vaultId)) void this.scan();
      return true;
    });
  }

  // --- Export, recents, files ------------------------------------------------------------------

  async exportVault(mode: ExportMode): Promise<void> {
    const descriptor = this.beginOperation();
    if (descriptor === null) return;
    let destination: string | null;
    try {
      destination = await this.adapter.pickDirectory();
    } catch {
      if (this.isOpen(descriptor.vaultId))
        this.patch({ exportState: { status: "failed", text: exportPickerFailure } });
      return;
    }
    if (destination === null || !this.isOpen(descriptor.vaultId)) return;
    this.patch({ exportState: { status: "copying", text: exportTexts.copying } });
    try {
      const result = await this.adapter.exportVault(descriptor.vaultId, destination, mode);
      if (this.isOpen(descriptor.vaultId))
        this.patch({ exportState: { status: "done", text: exportNotice(result) } });
    } catch {
      if (this.isOpen(descriptor.vaultId))
        this.patch({ exportState: { status: "failed", text: exportTexts.failed } });
    }
  }

  private saveRecency(recency: Recency): void {
    this.preferences.writeSection(sectionNames.recency, writeRecency(recency));
    this.patch({ recency });
  }

  /** A tab showing `locator` became active: it heads the open Vault's recent documents. */
  recordRecent(locator: string, title: string): void {
    const parsed = tryParseLocator(locator);
    if (parsed === null || !this.isOpen(parsed.vaultId)) return;
    this.saveRecency(
      recordRecent(this.getSnapshot().recency, parsed.vaultId, parsed.path, title, this.now()),
    );
  }

  /** The file's bytes for a preview, or null when there is nothing to show. */
  async readBytes(path: string): Promise<Uint8Array | null> {
    const descriptor = this.openDescriptor();
    if (descriptor === null) return null;
    const base64 = await this.adapter.readEntryBytes(descriptor.vaultId, path);
    return base64 === null ? null : decodeBase64(base64);
  }

  async openInDefaultApp(path: string): Promise<boolean> {
    const descriptor = this.beginOperation();
    if (descriptor === null) return false;
    try {
      await this.adapter.openResource(descriptor.vaultId, path);
      return true;
    } catch {
      if (this.isOpen(descriptor.vaultId)) this.patch({ operationMessage: entryTexts.openFailed });
      return false;
    }
  }
}
