// Sync as the window sees it: the status of the open Vault's sync, kept current from the
// engine's progress event, the writer's actions on it (sync now, pause, resume, the deletion
// guard's two choices, trying a failure again) and the log of what sync did. Every answer is
// checked against the Vault that is open when it arrives.

import { Observable } from "../shell/observable";
import type { ReadableStore } from "../shell/observable";
import type { Unsubscribe } from "../vault/transport";
import type { VaultSnapshot } from "../vault/vault-state";
import type { ResolveChoice, SyncClient } from "./sync-client";
import {
  readFailure,
  type AttentionItem,
  type SyncHistoryEntry,
  type SyncStatus,
} from "./sync-wire";

export type HistoryState =
  | { readonly status: "idle" }
  | { readonly status: "loading"; readonly entries: readonly SyncHistoryEntry[] }
  | { readonly status: "ready"; readonly entries: readonly SyncHistoryEntry[] }
  | { readonly status: "failed"; readonly message: string };

export interface SyncSnapshot {
  /** The open Vault, or null when none is. */
  readonly vaultId: string | null;
  /** Null until the engine has answered for this Vault. */
  readonly status: SyncStatus | null;
  /** True while one of the writer's actions waits for its answer. */
  readonly busy: boolean;
  /** Why the writer's last action failed, in the engine's sentence. */
  readonly message: string | null;
  readonly history: HistoryState;
}

const closed: SyncSnapshot = {
  vaultId: null,
  status: null,
  busy: false,
  message: null,
  history: { status: "idle" },
};

export function openVaultId(snapshot: VaultSnapshot): string | null {
  return snapshot.vault.phase === "open" ? snapshot.vault.descriptor.vaultId : null;
}

export class SyncStore extends Observable<SyncSnapshot> {
  private releaseEvents: Unsubscribe | null = null;
  private historySequence = 0;

  constructor(
    readonly client: SyncClient,
    private readonly vault: ReadableStore<VaultSnapshot>,
  ) {
    super(closed);
  }

  get available(): boolean {
    return this.client.available;
  }

  /** Starts following the open Vault; the returned function stops it. */
  start(): () => void {
    this.follow();
    const unsubscribe = this.vault.subscribe(() => this.follow());
    return () => {
      unsubscribe();
      this.detach();
    };
  }

  private patch(change: Partial<SyncSnapshot>): void {
    this.set({ ...this.getSnapshot(), ...change });
  }

  private isCurrent(vaultId: string): boolean {
    return this.getSnapshot().vaultId === vaultId;
  }

  private follow(): void {
    const vaultId = openVaultId(this.vault.getSnapshot());
    if (vaultId === this.getSnapshot().vaultId) return;
    this.historySequence += 1;
    this.set({ ...closed, vaultId });
    if (vaultId === null || !this.client.available) {
      this.detach();
      return;
    }
    this.attach();
    void this.refresh();
  }

  private attach(): void {
    if (this.releaseEvents !== null) return;
    let released = false;
    this.releaseEvents = () => {
      released = true;
    };
    const settle = (unlisten: Unsubscribe) => {
      if (released) unlisten();
      else this.releaseEvents = unlisten;
    };
    const result = this.client.onProgress((status) => this.apply(status));
    if (typeof result === "function") settle(result);
    else void result.then(settle, () => undefined);
  }

  private detach(): void {
    const release = this.releaseEvents;
    this.releaseEvents = null;
    release?.();
  }

  /** A status from the engine, applied only when it is about the open Vault. */
  private apply(status: SyncStatus): void {
    if (!this.isCurrent(status.vaultId)) return;
    const previous = this.getSnapshot().status;
    this.patch({ status });
    // A sync that just ended may have added to the log; a log already shown follows it.
    const ended = previous?.phase === "syncing" && status.phase !== "syncing";
    if (ended && this.getSnapshot().history.status !== "idle") void this.loadHistory();
  }

  /** Asks the engine where sync stands for the open Vault. */
  async refresh(): Promise<void> {
    const vaultId = this.getSnapshot().vaultId;
    if (vaultId === null) return;
    try {
      const status = await this.client.readStatus(vaultId);
      this.apply({ ...status, vaultId });
    } catch (reason) {
      if (this.isCurrent(vaultId)) this.patch({ message: readFailure(reason).message });
    }
  }

  /** Runs one of the writer's actions; its answer is the new status, its failure a sentence. */
  private async act(run: (vaultId: string) => Promise<SyncStatus>): Promise<boolean> {
    const vaultId = this.getSnapshot().vaultId;
    if (vaultId === null) return false;
    this.patch({ busy: true, message: null });
    try {
      const status = await run(vaultId);
      if (!this.isCurrent(vaultId)) return false;
      this.patch({ busy: false });
      this.apply({ ...status, vaultId });
      return true;
    } catch (reason) {
      if (this.isCurrent(vaultId))
        this.patch({ busy: false, message: readFailure(reason).message });
      return false;
    }
  }

  syncNow = () => this.act((id) => this.client.syncNow(id));
  pause = () => this.act((id) => this.client.pause(id));
  resume = () => this.act((id) => this.client.resume(id));
  startSyncing = () => this.act((id) => this.client.start(id));
  stopSyncing = () => this.act((id) => this.client.stop(id));
  forgetServer = () => this.act((id) => this.client.forget(id));
  resolveDeletions = (choice: ResolveChoice) =>
    this.act((id) => this.client.resolveDeletions(id, choice));

  /** "Try again" on a failure; "Create the folder" first makes the missing folder. */
  async tryAgain(item: AttentionItem, createFolder = false): Promise<boolean> {
    const vaultId = this.getSnapshot().vaultId;
    if (vaultId === null) return false;
    if (createFolder && item.kind === "failure" && item.canCreateFolder) {
      this.patch({ busy: true, message: null });
      try {
        const setup = await this.client.readSettings(vaultId);
        await this.client.createRemoteFolder(
          vaultId,
          { serverAddress: setup.serverAddress, userName: setup.userName, password: null },
          setup.remoteFolder,
        );
      } catch (reason) {
        if (this.isCurrent(vaultId))
          this.patch({ busy: false, message: readFailure(reason).message });
        return false;
      }
    }
    return this.syncNow();
  }

  /** Reads the log of what sync did, newest first. */
  async loadHistory(): Promise<void> {
    const vaultId = this.getSnapshot().vaultId;
    if (vaultId === null) return;
    const sequence = ++this.historySequence;
    const shown = this.getSnapshot().history;
    const entries = shown.status === "ready" || shown.status === "loading" ? shown.entries : [];
    this.patch({ history: { status: "loading", entries } });
    try {
      const read = await this.client.history(vaultId);
      if (sequence === this.historySequence && this.isCurrent(vaultId))
        this.patch({ history: { status: "ready", entries: read } });
    } catch (reason) {
      if (sequence === this.historySequence && this.isCurrent(vaultId))
        this.patch({ history: { status: "failed", message: readFailure(reason).message } });
    }
  }

  /** Shows a sentence about sync that did not come from the engine. */
  report(message: string): void {
    this.patch({ message });
  }

  dismissMessage(): void {
    if (this.getSnapshot().message !== null) this.patch({ message: null });
  }
}
