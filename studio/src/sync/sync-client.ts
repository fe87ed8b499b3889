// The client of the sync commands: one method per command, sending exactly the wire arguments
// and reading back the answer field by field. Every rejection leaves here as a SyncFailure, so
// callers show its sentence and branch on its code.

import type { Transport, Unsubscribe } from "../vault/transport";
import {
  readConnectionTest,
  readFailure,
  readHistory,
  readRemoteFolders,
  readSetup,
  readStatus,
  type ConnectionTest,
  type RemoteFolders,
  type SyncHistoryEntry,
  type SyncSetup,
  type SyncStatus,
} from "./sync-wire";

export const syncProgressEvent = "sync://progress";

/** Where the server is and who signs in; `password` null means the one kept for the Vault. */
export interface ServerLogin {
  readonly serverAddress: string;
  readonly userName: string;
  readonly password: string | null;
}

export interface SetupInput extends ServerLogin {
  readonly remoteFolder: string;
  readonly deviceName: string;
  readonly intervalMinutes: number;
  readonly keepPassword: "keyring" | "session";
}

export type ResolveChoice = "restore" | "delete-here";

export class SyncClient {
  constructor(private readonly transport: Transport) {}

  get available(): boolean {
    return this.transport.available;
  }

  private async call(command: string, args: Record<string, unknown>): Promise<unknown> {
    try {
      return await this.transport.invoke(command, args);
    } catch (reason) {
      throw readFailure(reason);
    }
  }

  async readSettings(vaultId: string): Promise<SyncSetup> {
    return readSetup(await this.call("sync_settings_read", { vaultId }));
  }

  async writeSettings(vaultId: string, input: SetupInput): Promise<SyncSetup> {
    const { serverAddress, userName, remoteFolder, deviceName, intervalMinutes } = input;
    return readSetup(
      await this.call("sync_settings_write", {
        vaultId,
        serverAddress,
        userName,
        remoteFolder,
        deviceName,
        intervalMinutes,
        password: input.password,
        keepPassword: input.keepPassword,
      }),
    );
  }

  async testConnection(
    vaultId: string,
    login: ServerLogin & { readonly remoteFolder: string },
  ): Promise<ConnectionTest> {
    const { serverAddress, userName, remoteFolder, password } = login;
    return readConnectionTest(
      await this.call("sync_test_connection", {
        vaultId,
        serverAddress,
        userName,
        remoteFolder,
        password,
      }),
    );
  }

  async remoteFolders(vaultId: string, login: ServerLogin, folder: string): Promise<RemoteFolders> {
    const { serverAddress, userName, password } = login;
    const answer = await this.call("sync_remote_folders", {
      vaultId,
      serverAddress,
      userName,
      password,
      folder,
    });
    return readRemoteFolders(answer, folder);
  }

  async createRemoteFolder(vaultId: string, login: ServerLogin, folder: string): Promise<void> {
    const { serverAddress, userName, password } = login;
    await this.call("sync_create_remote_folder", {
      vaultId,
      serverAddress,
      userName,
      password,
      folder,
    });
  }

  private async status(command: string, args: Record<string, unknown>): Promise<SyncStatus> {
    return readStatus(await this.call(command, args));
  }

  start = (vaultId: string) => this.status("sync_start", { vaultId });
  stop = (vaultId: string) => this.status("sync_stop", { vaultId });
  forget = (vaultId: string) => this.status("sync_forget", { vaultId });
  syncNow = (vaultId: string) => this.status("sync_now", { vaultId });
  pause = (vaultId: string) => this.status("sync_pause", { vaultId });
  resume = (vaultId: string) => this.status("sync_resume", { vaultId });
  readStatus = (vaultId: string) => this.status("sync_status", { vaultId });
  resolveDeletions = (vaultId: string, choice: ResolveChoice) =>
    this.status("sync_resolve_deletions", { vaultId, choice });

  async history(vaultId: string): Promise<readonly SyncHistoryEntry[]> {
    return readHistory(await this.call("sync_history", { vaultId }));
  }

  /** Every status the engine announces; payloads it cannot read are dropped. */
  onProgress(handler: (status: SyncStatus) => void): Unsubscribe | Promise<Unsubscribe> {
    return this.transport.listen(syncProgressEvent, (payload) => {
      const status = readStatus(payload);
      if (status.vaultId.length > 0) handler(status);
    });
  }
}
