// Threads kept in the open Vault through the thread commands. Writes go out one after another in
// the order they were made, so an older state of a thread can never land after a newer one.

import type { StoredThread } from "../../vault/wire";
import { newestFirst, parseThread, serialiseThread, type WispThread } from "./thread-format";
import type { ThreadStore } from "./thread-store";

/** The thread commands of the Vault adapter. */
export interface ThreadCommands {
  writeThread(vaultId: string, threadId: string, json: string): Promise<void>;
  listThreads(vaultId: string): Promise<readonly StoredThread[]>;
  deleteThread(vaultId: string, threadId: string): Promise<void>;
}

export class VaultThreadStore implements ThreadStore {
  readonly kind = "vault";
  private queue: Promise<unknown> = Promise.resolve();

  readonly place: string;

  constructor(
    private readonly commands: ThreadCommands,
    readonly vaultId: string,
  ) {
    this.place = `vault:${vaultId}`;
  }

  write(thread: WispThread): Promise<void> {
    const json = serialiseThread(thread);
    const write = this.queue.then(() =>
      this.commands.writeThread(this.vaultId, thread.threadId, json),
    );
    // A failed write must not stop the ones queued behind it.
    this.queue = write.catch(() => undefined);
    return write;
  }

  async list(): Promise<readonly WispThread[]> {
    const stored = await this.commands.listThreads(this.vaultId);
    return newestFirst(stored.flatMap(({ threadId, json }) => parseThread(json, threadId) ?? []));
  }

  delete(threadId: string): Promise<void> {
    const removal = this.queue.then(() => this.commands.deleteThread(this.vaultId, threadId));
    this.queue = removal.catch(() => undefined);
    return removal;
  }
}
