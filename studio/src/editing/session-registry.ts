// The editing sessions of one window: one save controller per open document, shared by every
// editor holding it. The registry watches each document's file, re-checks files when the window
// regains focus or the watcher lost track, and flushes when the page goes away.

import type { Unsubscribe } from "../vault/transport";
import type { DraftSink } from "./checkpoint-writer";
import { SaveController } from "./save-controller";
import type {
  OpenedDocument,
  PersistenceSnapshot,
  SaveOutcome,
  Scheduler,
  Timing,
} from "./save-types";

/** What the registry needs from the Vault. */
export interface SessionPersistence {
  open(locator: string): Promise<OpenedDocument>;
  save(
    locator: string,
    snapshot: PersistenceSnapshot,
    expected: string | null,
  ): Promise<SaveOutcome>;
  currentDigest(locator: string): Promise<string | null>;
  watch(locator: string, onChange: () => void): Unsubscribe;
}

export interface SessionOpenOptions {
  readonly locator: string;
  readonly documentId: string;
  readonly baseDigest: string;
  /** The editor buffer this holder edits; two different owners make the session ambiguous. */
  readonly owner: object;
  readonly snapshot: () => PersistenceSnapshot | null;
  readonly onSaved?: (snapshot: PersistenceSnapshot) => void;
}

export interface SessionHandle {
  readonly controller: SaveController;
  /** Leaves the session; the last holder flushes it and ends it. */
  close(): Promise<void>;
}

interface Holder {
  readonly owner: object;
  readonly snapshot: () => PersistenceSnapshot | null;
  readonly onSaved?: (snapshot: PersistenceSnapshot) => void;
}

interface Session {
  readonly controller: SaveController;
  readonly holders: Holder[];
  /** The holder that left last: its buffer still answers for the session's final flush. */
  leaving: Holder | null;
  unwatch: Unsubscribe | null;
  readonly unsubscribe: () => void;
}

export interface SessionRegistryOptions {
  readonly persistence: SessionPersistence;
  readonly drafts: DraftSink;
  readonly timing?: Partial<Timing>;
  readonly scheduler?: Scheduler;
}

type WindowEvents = Pick<Window, "addEventListener" | "removeEventListener">;

export class SessionRegistry {
  private readonly sessions = new Map<string, Session>();
  private readonly listeners = new Set<() => void>();
  private version = 0;
  private active: string | null = null;

  constructor(private readonly options: SessionRegistryOptions) {}

  getSnapshot = (): number => this.version;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  private changed(): void {
    this.version += 1;
    for (const listener of [...this.listeners]) listener();
  }

  read(locator: string): Promise<OpenedDocument> {
    return this.options.persistence.open(locator);
  }

  get(locator: string): SaveController | undefined {
    return this.sessions.get(locator)?.controller;
  }

  all(): SaveController[] {
    return [...this.sessions.values()].map((session) => session.controller);
  }

  open(options: SessionOpenOptions): SessionHandle {
    const holder: Holder = {
      owner: options.owner,
      snapshot: options.snapshot,
      onSaved: options.onSaved,
    };
    let session = this.sessions.get(options.locator);
    if (session === undefined) {
      session = this.createSession(options);
      this.sessions.set(options.locator, session);
    }
    session.holders.push(holder);
    session.leaving = null;
    if (session.unwatch === null) this.watch(session);
    this.changed();
    const opened = session;
    let closed = false;
    return {
      controller: opened.controller,
      close: () => {
        if (closed) return Promise.resolve();
        closed = true;
        return this.release(opened, holder);
      },
    };
  }

  private createSession(options: SessionOpenOptions): Session {
    const holders: Holder[] = [];
    const session = { leaving: null as Holder | null };
    const persistence = this.options.persistence;
    const controller: SaveController = new SaveController({
      locator: options.locator,
      documentId: options.documentId,
      baseDigest: options.baseDigest,
      save: (locator, snapshot, expected) => persistence.save(locator, snapshot, expected),
      drafts: this.options.drafts,
      snapshot: () => {
        // Two different buffers cannot both be the document's text: save neither.
        if (holders.length === 0) return session.leaving?.snapshot() ?? null;
        const owners = new Set(holders.map((h) => h.owner));
        if (owners.size !== 1) return null;
        return holders[holders.length - 1]?.snapshot() ?? null;
      },
      onSaved: (snapshot) => {
        for (const h of holders.length > 0 ? [...holders] : [session.leaving])
          h?.onSaved?.(snapshot);
      },
      recheck: () => void this.reconcile(controller.locator),
      timing: this.options.timing,
      scheduler: this.options.scheduler,
    });
    const unsubscribe = controller.subscribe(() => this.changed());
    return Object.assign(session, { controller, holders, unwatch: null, unsubscribe });
  }

  private watch(session: Session): void {
    const locator = session.controller.locator;
    session.unwatch = this.options.persistence.watch(locator, () => void this.reconcile(locator));
  }

  private unwatch(session: Session): void {
    session.unwatch?.();
    session.unwatch = null;
  }

  private async release(session: Session, holder: Holder): Promise<void> {
    const index = session.holders.indexOf(holder);
    if (index >= 0) session.holders.splice(index, 1);
    if (session.holders.length > 0) {
      this.changed();
      return;
    }
    if (index >= 0) session.leaving = holder;
    // Nobody edits it any more: its file is no longer followed, its last text is saved.
    this.unwatch(session);
    await session.controller.flush();
    const locator = session.controller.locator;
    if (session.holders.length > 0) {
      if (session.unwatch === null) this.watch(session);
      return;
    }
    session.controller.destroy();
    session.unsubscribe();
    if (this.sessions.get(locator) === session) this.sessions.delete(locator);
    if (this.active === locator) this.active = null;
    this.changed();
  }

  /** Closes the session of `locator` for every holder (the document's tabs are gone). */
  close(locator: string): Promise<void> {
    const session = this.sessions.get(locator);
    if (session === undefined) return Promise.resolve();
    const holders = [...session.holders];
    return Promise.all(holders.map((h) => this.release(session, h))).then(() => undefined);
  }

  /** The document moved: its session, watch and recovery draft follow it. */
  retarget(from: string, to: string): boolean {
    const session = this.sessions.get(from);
    if (session === undefined || this.sessions.has(to)) return false;
    this.sessions.delete(from);
    this.sessions.set(to, session);
    const watched = session.unwatch !== null;
    this.unwatch(session);
    session.controller.retarget(to);
    if (watched) this.watch(session);
    if (this.active === from) this.active = to;
    this.changed();
    return true;
  }

  /** The active tab changed: the document left behind is flushed, the new one re-checked. */
  activate(locator: string | null): void {
    if (locator === this.active) return;
    const previous = this.active;
    this.active = locator;
    if (previous !== null) void this.get(previous)?.flush();
    if (locator !== null) void this.reconcile(locator);
  }

  /** Asks the file's digest of one (or every) open document and applies the outside-change rule. */
  async reconcile(locator?: string): Promise<void> {
    const sessions =
      locator === undefined
        ? [...this.sessions.values()]
        : [this.sessions.get(locator)].flatMap((s) => s ?? []);
    await Promise.all(
      sessions.map(async ({ controller }) => {
        const checked = controller.locator;
        const stamp = controller.saveStamp;
        let digest: string | null;
        try {
          digest = await this.options.persistence.currentDigest(checked);
        } catch {
          return;
        }
        if (controller.isDestroyed || controller.locator !== checked) return;
        controller.noteExternalChange(digest, stamp);
      }),
    );
  }

  /** Saves every document that needs it; true when none is left with unsaved changes. */
  async flushAll(): Promise<boolean> {
    const controllers = this.all();
    await Promise.all(controllers.map((c) => c.flush()));
    return this.all().every((c) => !c.status().isDirty);
  }

  /** Focus re-checks every file; leaving the page flushes every document. */
  attachWindow(target: WindowEvents): () => void {
    const onFocus = () => void this.reconcile();
    const onPageHide = () => void this.flushAll();
    target.addEventListener("focus", onFocus);
    target.addEventListener("pagehide", onPageHide);
    return () => {
      target.removeEventListener("focus", onFocus);
      target.removeEventListener("pagehide", onPageHide);
    };
  }
}
