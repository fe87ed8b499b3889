// Changes to the open Vault's entries made from the Studio: new untitled and named documents,
// boards and folders, renames and moves (which retarget the tabs showing them), trashing, opening
// a file in its default app, and the folder new entries go to. Every change re-reads the Vault.

import { emptyCanvasText } from "./adapter";
import {
  maxUntitledAttempts,
  targetFolder,
  untitledFolderName,
  untitledPath,
  withExtension,
  type NewEntryKind,
} from "./entry-names";
import { VaultOperationError } from "./errors";
import {
  readWorkingFolders,
  relocateRecent,
  sectionNames,
  setWorkingFolder,
  writeWorkingFolders,
  type WorkingFolders,
} from "./known-vaults";
import { formatLocator, joinPath, parentFolder, titleForPath, tryParseLocator } from "./locator";
import { consentTitles, entryTexts } from "./messages";
import { beginOperation, failOperation, type VaultContext } from "./vault-context";
import type { VaultContents } from "./vault-contents";
import type { NamedCreation } from "./vault-state";
import type { LibraryEntry } from "./wire";

export class VaultEntries {
  private workingFolders: WorkingFolders;

  constructor(
    private readonly context: VaultContext,
    private readonly contents: VaultContents,
  ) {
    this.workingFolders = readWorkingFolders(
      context.preferences.readSection(sectionNames.workingFolder),
    );
  }

  /** The folder new entries go to. */
  newEntryFolder(): string {
    const { context } = this;
    const descriptor = context.openDescriptor();
    if (descriptor === null) return "";
    const snapshot = context.snapshot();
    const active = tryParseLocator(context.workspace().activeLocator() ?? "");
    const activeFolder = active?.vaultId === descriptor.vaultId ? parentFolder(active.path) : null;
    const entries = snapshot.contents.status === "ready" ? snapshot.contents.scan.entries : null;
    return targetFolder(
      [snapshot.selectedFolder, activeFolder, this.workingFolders.vaults[descriptor.vaultId]],
      entries,
    );
  }

  selectFolder(folder: string | null): void {
    const descriptor = this.context.openDescriptor();
    this.context.patch({ selectedFolder: folder });
    if (descriptor !== null && folder !== null)
      this.rememberWorkingFolder(descriptor.vaultId, folder);
  }

  /** A document was stored in `folder` from elsewhere (a new tab's first edit). */
  noteWorkingFolder(vaultId: string, folder: string): void {
    if (this.context.isOpen(vaultId)) this.rememberWorkingFolder(vaultId, folder);
  }

  private rememberWorkingFolder(vaultId: string, folder: string): void {
    this.workingFolders = setWorkingFolder(this.workingFolders, vaultId, folder);
    this.context.preferences.writeSection(
      sectionNames.workingFolder,
      writeWorkingFolders(this.workingFolders),
    );
  }

  /** Creates "Untitled" (or "Untitled <n>") and opens it with its name ready to edit. */
  async createUntitled(kind: NewEntryKind, folder?: string): Promise<LibraryEntry | null> {
    const { context } = this;
    const descriptor = beginOperation(context);
    if (descriptor === null) return null;
    const where = folder ?? this.newEntryFolder();
    for (let n = 1; n <= maxUntitledAttempts; n += 1) {
      try {
        const entry = await context.adapter.createDocument(
          descriptor.vaultId,
          untitledPath(kind, where, n),
          kind === "canvas" ? emptyCanvasText : null,
        );
        this.created(descriptor.vaultId, kind, entry, where);
        return entry;
      } catch (error) {
        if (error instanceof VaultOperationError && error.code === "already_exists") continue;
        failOperation(context, descriptor.vaultId, error, entryTexts.createFailed);
        return null;
      }
    }
    failOperation(context, descriptor.vaultId, null, entryTexts.noUntitledName);
    return null;
  }

  /** Creates the folder "Untitled" (or "Untitled <n>") and opens its name for editing. */
  async createUntitledFolder(parent?: string): Promise<LibraryEntry | null> {
    const { context } = this;
    const descriptor = beginOperation(context);
    if (descriptor === null) return null;
    const where = parent ?? this.newEntryFolder();
    for (let n = 1; n <= maxUntitledAttempts; n += 1) {
      let entry: LibraryEntry;
      try {
        entry = await context.adapter.createFolder(
          descriptor.vaultId,
          joinPath(where, untitledFolderName(n)),
        );
      } catch (error) {
        if (error instanceof VaultOperationError && error.code === "already_exists") continue;
        failOperation(context, descriptor.vaultId, error, entryTexts.createFailed);
        return null;
      }
      if (context.isOpen(descriptor.vaultId)) {
        context.patch({ renameTarget: entry.path });
        void this.contents.scan();
      }
      return entry;
    }
    failOperation(context, descriptor.vaultId, null, entryTexts.noUntitledName);
    return null;
  }

  async createNamed(kind: NewEntryKind, name: string, folder?: string): Promise<NamedCreation> {
    const { context } = this;
    const descriptor = beginOperation(context);
    if (descriptor === null) return { status: "failed" };
    const where = folder ?? this.newEntryFolder();
    try {
      const entry = await context.adapter.createDocument(
        descriptor.vaultId,
        joinPath(where, withExtension(kind, name)),
        kind === "canvas" ? emptyCanvasText : null,
      );
      this.created(descriptor.vaultId, kind, entry, where, false);
      return { status: "created", entry };
    } catch (error) {
      if (error instanceof VaultOperationError && error.code === "already_exists")
        return { status: "taken" };
      failOperation(context, descriptor.vaultId, error, entryTexts.createFailed);
      return { status: "failed" };
    }
  }

  async createFolder(name: string, parent?: string): Promise<LibraryEntry | null> {
    const { context } = this;
    const descriptor = beginOperation(context);
    if (descriptor === null) return null;
    try {
      const entry = await context.adapter.createFolder(
        descriptor.vaultId,
        joinPath(parent ?? this.newEntryFolder(), name),
      );
      if (context.isOpen(descriptor.vaultId)) void this.contents.scan();
      return entry;
    } catch (error) {
      failOperation(context, descriptor.vaultId, error, entryTexts.createFailed);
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
    const { context } = this;
    if (!context.isOpen(vaultId)) return;
    this.rememberWorkingFolder(vaultId, folder);
    context.workspace().openTab({
      kind: kind === "document" ? "editor" : "canvas",
      title: titleForPath(entry.path),
      locator: formatLocator(vaultId, entry.path),
    });
    if (rename) context.patch({ renameTarget: entry.path });
    void this.contents.scan();
  }

  /** Opens an entry's name for editing where it is listed. */
  startRename(path: string): void {
    if (this.context.openDescriptor() !== null) this.context.patch({ renameTarget: path });
  }

  finishRename(): void {
    this.context.patch({ renameTarget: null });
  }

  async rename(path: string, newName: string): Promise<boolean> {
    return this.relocate(consentTitles.rename, path, (vaultId) =>
      this.context.adapter.renameEntry(vaultId, path, newName),
    );
  }

  async move(path: string, destinationFolder: string): Promise<boolean> {
    return this.relocate(consentTitles.move, path, (vaultId) =>
      this.context.adapter.moveEntry(vaultId, path, destinationFolder),
    );
  }

  private async relocate(
    title: string,
    path: string,
    change: (vaultId: string) => Promise<LibraryEntry>,
  ): Promise<boolean> {
    const { context } = this;
    const descriptor = beginOperation(context);
    if (descriptor === null) return false;
    const vaultId = descriptor.vaultId;
    const workspace = context.workspace();
    return workspace.runVaultWide(title, async () => {
      let entry: LibraryEntry;
      try {
        entry = await change(vaultId);
      } catch (error) {
        failOperation(context, vaultId, error, entryTexts.changeFailed);
        return false;
      }
      this.contents.invalidateScans();
      if (!context.isOpen(vaultId)) return true;
      const from = formatLocator(vaultId, path);
      const to = formatLocator(vaultId, entry.path);
      const title = titleForPath(entry.path);
      context.workspace().retargetTabs(from, to, title);
      context.wispSources?.relocate(from, to);
      const recency = relocateRecent(context.snapshot().recency, vaultId, path, entry.path, title);
      this.contents.saveRecency(recency);
      const target = context.snapshot().renameTarget;
      if (target !== null && (target === path || target.startsWith(`${path}/`))) {
        context.patch({ renameTarget: entry.path + target.slice(path.length) });
      }
      void this.contents.scan();
      return true;
    });
  }

  async trash(path: string): Promise<boolean> {
    const { context } = this;
    const descriptor = beginOperation(context);
    if (descriptor === null) return false;
    const vaultId = descriptor.vaultId;
    return context.workspace().runVaultWide(consentTitles.trash, async () => {
      context.workspace().closeTabsByLocatorPrefix(formatLocator(vaultId, path));
      try {
        await context.adapter.trashEntry(vaultId, path);
      } catch (error) {
        failOperation(context, vaultId, error, entryTexts.changeFailed);
        return false;
      }
      context.wispSources?.dropped?.(formatLocator(vaultId, path));
      this.contents.invalidateScans();
      if (context.isOpen(vaultId)) void this.contents.scan();
      return true;
    });
  }

  async openInDefaultApp(path: string): Promise<boolean> {
    const { context } = this;
    const descriptor = beginOperation(context);
    if (descriptor === null) return false;
    try {
      await context.adapter.openResource(descriptor.vaultId, path);
      return true;
    } catch {
      if (context.isOpen(descriptor.vaultId))
        context.patch({ operationMessage: entryTexts.openFailed });
      return false;
    }
  }
}
