// The native change event reaches documents through one listener for the whole window. The
// listener is attached while anyone subscribes and released when the last one leaves.

import { isRecord, readString } from "../shell/fields";
import { formatLocator } from "./locator";
import type { Transport, Unsubscribe } from "./transport";

export const vaultChangedEvent = "vault://changed";

export interface VaultChange {
  readonly vaultId: string;
  /** True when the watcher lost track and every open document should check its file. */
  readonly overflow: boolean;
}

type Handler = (change: VaultChange) => void;

export class VaultChangeEvents {
  private readonly byLocator = new Map<string, Set<Handler>>();
  private readonly overflowHandlers = new Set<Handler>();
  private release: Unsubscribe | null = null;
  /** Increases on every attach and release, so a listener that arrives late is dropped. */
  private attachment = 0;

  constructor(private readonly transport: Transport) {}

  /** Called when the file at `locator` changed outside, or when the watcher overflowed. */
  subscribe(locator: string, handler: Handler): Unsubscribe {
    let set = this.byLocator.get(locator);
    if (set === undefined) {
      set = new Set();
      this.byLocator.set(locator, set);
    }
    set.add(handler);
    this.attachIfNeeded();
    return () => {
      const current = this.byLocator.get(locator);
      current?.delete(handler);
      if (current?.size === 0) this.byLocator.delete(locator);
      this.releaseIfUnused();
    };
  }

  subscribeOverflow(handler: Handler): Unsubscribe {
    this.overflowHandlers.add(handler);
    this.attachIfNeeded();
    return () => {
      this.overflowHandlers.delete(handler);
      this.releaseIfUnused();
    };
  }

  get listening(): boolean {
    return this.release !== null;
  }

  private get subscriberCount(): number {
    return this.byLocator.size + this.overflowHandlers.size;
  }

  private attachIfNeeded(): void {
    if (this.release !== null || this.subscriberCount === 0) return;
    const attachment = ++this.attachment;
    let released = false;
    const pending: Unsubscribe = () => {
      released = true;
    };
    this.release = pending;
    const settle = (unlisten: Unsubscribe) => {
      if (attachment !== this.attachment || released) unlisten();
      else this.release = unlisten;
    };
    let result: Unsubscribe | Promise<Unsubscribe>;
    try {
      result = this.transport.listen(vaultChangedEvent, (payload) => this.deliver(payload));
    } catch {
      this.release = null;
      return;
    }
    if (typeof result === "function") settle(result);
    else
      result.then(settle, () => {
        if (attachment === this.attachment) this.release = null;
      });
  }

  private releaseIfUnused(): void {
    if (this.subscriberCount > 0 || this.release === null) return;
    const release = this.release;
    this.release = null;
    this.attachment += 1;
    release();
  }

  private deliver(payload: unknown): void {
    if (!isRecord(payload)) return;
    const vaultId = readString(payload["vaultId"]);
    const rawPaths = payload["paths"];
    if (vaultId === undefined || !Array.isArray(rawPaths)) return;
    const paths = rawPaths.filter((p): p is string => typeof p === "string");
    if (rawPaths.length === 0) {
      const change: VaultChange = { vaultId, overflow: true };
      for (const set of [...this.byLocator.values()]) for (const h of [...set]) h(change);
      for (const h of [...this.overflowHandlers]) h(change);
      return;
    }
    const change: VaultChange = { vaultId, overflow: false };
    for (const path of paths) {
      for (const h of [...(this.byLocator.get(formatLocator(vaultId, path)) ?? [])]) h(change);
    }
  }
}
