// The Vault client's adapter: one method per native Vault command, sending exactly the wire
// arguments and reading back only the fields the Studio uses. Every rejection leaves here as a
// VaultOperationError, so callers branch on one error type.

import { normaliseRejection, VaultOperationError } from "./errors";
import type { Transport } from "./transport";
import {
  readDocument,
  readDocumentStatus,
  readDraft,
  readDrafts,
  readExport,
  readFolderListing,
  readOpenResult,
  readRecovery,
  readRequiredEntry,
  readSaveResult,
  readScan,
  readThreads,
  type DocumentRead,
  type DocumentStatus,
  type ExportMode,
  type ExportResult,
  type FolderListing,
  type LibraryEntry,
  type RecoveryDraft,
  type RecoveryFinding,
  type SaveResult,
  type ScanResult,
  type StoredThread,
  type VaultOpenResult,
  unreadableAnswer,
} from "./wire";

export interface SaveInput {
  readonly relativePath: string;
  readonly expectedBaseHash: string;
  readonly markdown: string;
  readonly operationId: string;
}

export const emptyCanvasText = '{"nodes":[],"edges":[]}';

export class VaultAdapter {
  constructor(private readonly transport: Transport) {}

  get available(): boolean {
    return this.transport.available;
  }

  /** Calls a command; any rejection becomes a VaultOperationError. */
  async call(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
    try {
      return await this.transport.invoke(command, args);
    } catch (reason) {
      throw normaliseRejection(reason);
    }
  }

  private async read<T>(command: string, args: Record<string, unknown>, reader: (v: unknown) => T) {
    const value = await this.call(command, args);
    return reader(value);
  }

  /** The chosen folder, or null when the writer cancelled the picker. */
  async pickDirectory(): Promise<string | null> {
    const value = await this.call("vault_pick_directory");
    return typeof value === "string" && value.length > 0 ? value : null;
  }

  createVault(root: string, knownRoots: readonly string[]): Promise<VaultOpenResult> {
    return this.read("vault_create", { root, knownRoots: [...knownRoots] }, readOpenResult);
  }

  openVault(
    root: string,
    adoptIfPlain: boolean,
    knownRoots: readonly string[],
  ): Promise<VaultOpenResult> {
    return this.read(
      "vault_open",
      { root, adoptIfPlain, knownRoots: [...knownRoots] },
      readOpenResult,
    );
  }

  async closeVault(vaultId: string): Promise<void> {
    await this.call("vault_close", { vaultId });
  }

  scan(vaultId: string): Promise<ScanResult> {
    return this.read("vault_scan", { vaultId }, readScan);
  }

  listFolder(vaultId: string, path: string | null): Promise<FolderListing> {
    return this.read("vault_list_folder", { vaultId, path }, readFolderListing);
  }

  readDocument(vaultId: string, path: string): Promise<DocumentRead> {
    return this.read("vault_read_document", { vaultId, path }, readDocument);
  }

  documentStatus(vaultId: string, path: string): Promise<DocumentStatus> {
    return this.read("vault_document_status", { vaultId, path }, readDocumentStatus);
  }

  saveDocument(vaultId: string, input: SaveInput): Promise<SaveResult> {
    const { relativePath, expectedBaseHash, markdown, operationId } = input;
    return this.read(
      "vault_save_document",
      { vaultId, input: { relativePath, expectedBaseHash, markdown, operationId } },
      readSaveResult,
    );
  }

  recover(vaultId: string): Promise<readonly RecoveryFinding[]> {
    return this.read("vault_recover", { vaultId }, readRecovery);
  }

  /**
   * The bytes an interrupted save preserved from before it, as text; null when it kept none.
   * Refused for an operation id that names no interrupted save of this Vault.
   */
  async readPreviousState(vaultId: string, operationId: string): Promise<string | null> {
    const value = await this.call("vault_read_previous_state", { vaultId, operationId });
    if (value === null || typeof value === "string") return value;
    throw new VaultOperationError("unknown_io", unreadableAnswer);
  }

  /** The checked remote change; the native sync engine applies its changes the same way. */
  applyRemoteChange(vaultId: string, expectation: unknown, target: unknown): Promise<unknown> {
    return this.call("vault_apply_remote_change", { vaultId, expectation, target });
  }

  /**
   * The file's bytes as Base64 text, or null when there is nothing to preview. With `maxBytes`,
   * a larger file is not read at all (its size decides, as the file system reports it).
   */
  async readEntryBytes(
    vaultId: string,
    relativePath: string,
    maxBytes?: number,
  ): Promise<string | null | "too-large"> {
    const value = await this.call(
      "vault_read_entry_bytes",
      maxBytes === undefined ? { vaultId, relativePath } : { vaultId, relativePath, maxBytes },
    );
    if (typeof value === "string") return value;
    if (
      typeof value === "object" &&
      value !== null &&
      (value as { tooLarge?: unknown }).tooLarge === true
    )
      return "too-large";
    return null;
  }

  async writeRecoveryDraft(
    vaultId: string,
    draft: { path: string; tavoId: string | null; baseContentHash: string; markdown: string },
  ): Promise<RecoveryDraft> {
    const value = await this.call("vault_write_recovery_draft", { vaultId, ...draft });
    const stored = readDraft(value, draft.path);
    if (stored === undefined) throw new VaultOperationError("unknown_io", unreadableAnswer);
    return stored;
  }

  listRecoveryDrafts(vaultId: string): Promise<readonly RecoveryDraft[]> {
    return this.read("vault_list_recovery_drafts", { vaultId }, readDrafts);
  }

  async discardRecoveryDraft(vaultId: string, path: string): Promise<void> {
    await this.call("vault_discard_recovery_draft", { vaultId, path });
  }

  createFolder(vaultId: string, path: string): Promise<LibraryEntry> {
    return this.read("vault_create_folder", { vaultId, path }, readRequiredEntry);
  }

  createDocument(vaultId: string, path: string, contents: string | null): Promise<LibraryEntry> {
    return this.read("vault_create_document", { vaultId, path, contents }, readRequiredEntry);
  }

  renameEntry(vaultId: string, path: string, newName: string): Promise<LibraryEntry> {
    return this.read("vault_rename_entry", { vaultId, path, newName }, readRequiredEntry);
  }

  moveEntry(vaultId: string, path: string, destinationFolder: string): Promise<LibraryEntry> {
    return this.read("vault_move_entry", { vaultId, path, destinationFolder }, readRequiredEntry);
  }

  async trashEntry(vaultId: string, path: string): Promise<void> {
    await this.call("vault_trash_entry", { vaultId, path });
  }

  exportVault(vaultId: string, destination: string, mode: ExportMode): Promise<ExportResult> {
    return this.read("vault_export", { vaultId, destination, mode }, readExport);
  }

  async writeThread(vaultId: string, threadId: string, json: string): Promise<void> {
    await this.call("vault_write_thread", { vaultId, threadId, json });
  }

  listThreads(vaultId: string): Promise<readonly StoredThread[]> {
    return this.read("vault_list_threads", { vaultId }, readThreads);
  }

  async deleteThread(vaultId: string, threadId: string): Promise<void> {
    await this.call("vault_delete_thread", { vaultId, threadId });
  }

  async openResource(vaultId: string, path: string): Promise<void> {
    await this.call("vault_open_resource", { vaultId, path });
  }

  async retireVault(root: string, vaultId: string): Promise<void> {
    await this.call("vault_retire", { root, vaultId });
  }
}
