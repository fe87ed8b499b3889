// The save controller of one open document: it decides when the text is saved, when a recovery
// draft is written, how failures are retried, and what an outside change to the file means.
// Every asynchronous answer is checked against the epoch (the disk version the session is based
// on) and the sequence (the edits) before it is applied, so a late answer never overrides a newer
// state.

import { CeilingDebounce } from "./debounce";
import {
  defaultTiming,
  windowScheduler,
  type ControllerState,
  type ControllerStatus,
  type DraftWrite,
  type FailureReason,
  type PersistenceSnapshot,
  type Protection,
  type SaveOutcome,
  type Scheduler,
  type Timing,
} from "./save-types";

export interface DraftSink {
  write(draft: DraftWrite): Promise<unknown>;
  discard(locator: string): Promise<unknown>;
}

export interface SaveControllerOptions {
  readonly locator: string;
  /** The file's `tavo_id`, or "". */
  readonly documentId: string;
  /** The content hash the buffer is based on, or "" when there is none. */
  readonly baseDigest: string;
  readonly save: (
    locator: string,
    snapshot: PersistenceSnapshot,
    expectedBaseHash: string | null,
  ) => Promise<SaveOutcome>;
  readonly drafts: DraftSink;
  /** The live text, or null when the buffer cannot be read unambiguously. */
  readonly snapshot: () => PersistenceSnapshot | null;
  /** The text of `snapshot` is now the file's: the editor marks its buffer clean. */
  readonly onSaved?: (snapshot: PersistenceSnapshot) => void;
  /** Asks for the file's digest again (an outside-change report overlapped a save). */
  readonly recheck?: () => void;
  readonly timing?: Partial<Timing>;
  readonly scheduler?: Scheduler;
}

/** What protecting the latest text achieved, and for which state of the session. */
export interface ProtectionAnswer {
  readonly target: string;
  readonly epoch: number;
  readonly sequence: number;
  readonly protection: Protection;
}

const retriedFailures: readonly FailureReason[] = ["unavailable", "locked", "unknown"];

export class SaveController {
  private readonly options: SaveControllerOptions;
  private readonly timing: Timing;
  private readonly scheduler: Scheduler;
  private currentLocator: string;
  private documentId: string;

  private state: ControllerState = "clean";
  private baseDigest: string;
  private conflictDigest: string | null = null;
  private failure: FailureReason | null = null;
  private retries = 0;
  private lastSavedAt: number | null = null;
  private reloadRequired = false;
  private checkpointed = false;

  private epoch = 0;
  private sequence = 0;
  private savedSequence = 0;
  private saveValid = true;
  private draftSequence: number | null = null;
  private destroyed = false;

  private saveLoop: Promise<void> | null = null;
  private rerun = false;
  private rerunForced = false;
  /** Epoch of the save whose answer is awaited, or null. */
  private inFlightEpoch: number | null = null;
  /** Rises when a save starts and when it ends; an outside-change check that spans one is stale. */
  private saveStampValue = 0;
  private recheckWanted = false;
  private retryHandle: unknown = null;
  private readonly saveTimer: CeilingDebounce;
  private readonly draftTimer: CeilingDebounce;

  private draftLoop: Promise<void> | null = null;
  private draftRerun = false;
  private discarding: Promise<void> | null = null;
  private draftAfterDiscard = false;

  private protecting: Promise<ProtectionAnswer> | null = null;
  private readonly listeners = new Set<() => void>();
  private cachedStatus: ControllerStatus | null = null;

  constructor(options: SaveControllerOptions) {
    this.options = options;
    this.timing = { ...defaultTiming, ...options.timing };
    this.scheduler = options.scheduler ?? windowScheduler;
    this.currentLocator = options.locator;
    this.documentId = options.documentId;
    this.baseDigest = options.baseDigest;
    this.saveTimer = new CeilingDebounce(
      this.scheduler,
      this.timing.saveDebounce,
      this.timing.saveMaxWait,
      () => void this.requestSave(),
    );
    this.draftTimer = new CeilingDebounce(
      this.scheduler,
      this.timing.draftDebounce,
      this.timing.draftMaxWait,
      () => void this.requestDraft(),
    );
  }

  get locator(): string {
    return this.currentLocator;
  }

  get saveStamp(): number {
    return this.saveStampValue;
  }

  get isDestroyed(): boolean {
    return this.destroyed;
  }

  // --- Status ----------------------------------------------------------------------------------

  private protection(): Protection {
    const olderSaveInFlight = this.inFlightEpoch !== null && this.inFlightEpoch < this.epoch;
    if (this.saveValid && this.savedSequence === this.sequence && !olderSaveInFlight)
      return "saved";
    if (this.draftSequence === this.sequence) return "recovery-only";
    return "unprotected";
  }

  status = (): ControllerStatus => {
    if (this.cachedStatus === null) {
      this.cachedStatus = {
        protection: this.protection(),
        state: this.state,
        isDirty: this.state !== "clean",
        hasError: this.failure !== null,
        failure: this.failure,
        conflictDigest: this.conflictDigest,
        baseDigest: this.baseDigest,
        retries: this.retries,
        lastSavedAt: this.lastSavedAt,
        checkpointed: this.checkpointed,
        reloadRequired: this.reloadRequired,
      };
    }
    return this.cachedStatus;
  };

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  private notify(): void {
    this.cachedStatus = null;
    for (const listener of [...this.listeners]) listener();
  }

  setDocumentId(documentId: string): void {
    this.documentId = documentId;
  }

  // --- Editing ---------------------------------------------------------------------------------

  noteChange(): void {
    if (this.destroyed) return;
    this.sequence += 1;
    if (this.state === "clean") this.state = "dirty";
    if (this.state === "dirty" || this.state === "saving" || this.state === "save-error") {
      if (this.saveLoop !== null) this.rerun = true;
      else this.saveTimer.schedule();
    }
    this.draftTimer.schedule();
    this.notify();
  }

  private needsSaving(): boolean {
    return this.state === "dirty" || this.state === "save-error";
  }

  // --- Saving ----------------------------------------------------------------------------------

  private requestSave(force = false): Promise<void> {
    if (this.destroyed) return Promise.resolve();
    if (this.saveLoop !== null) {
      this.rerun = true;
      if (force) this.rerunForced = true;
      return this.saveLoop;
    }
    const loop = async () => {
      let forced = force;
      do {
        this.rerun = false;
        await this.saveOnce(forced);
        forced = this.rerunForced;
        this.rerunForced = false;
      } while (!this.destroyed && this.rerun && (forced || this.needsSaving()));
    };
    this.saveLoop = loop().finally(() => {
      this.saveLoop = null;
    });
    return this.saveLoop;
  }

  private async saveOnce(force: boolean): Promise<void> {
    if (this.destroyed) return;
    if (!force && (this.state === "conflict" || this.state === "detached" || !this.needsSaving()))
      return;
    this.cancelRetry();
    const epoch = this.epoch;
    const sequence = this.sequence;
    const snapshot = this.options.snapshot();
    if (snapshot === null) {
      this.state = "save-error";
      this.failure = "unknown";
      this.notify();
      void this.requestDraft();
      return;
    }
    const expected = force ? (this.conflictDigest ?? this.baseDigest) : this.baseDigest;
    this.state = "saving";
    this.inFlightEpoch = epoch;
    this.saveStampValue += 1;
    this.notify();
    let outcome: SaveOutcome;
    try {
      outcome = await this.options.save(
        this.currentLocator,
        snapshot,
        expected === "" ? null : expected,
      );
    } catch {
      outcome = { kind: "failed", reason: "unknown" };
    }
    this.inFlightEpoch = null;
    this.saveStampValue += 1;
    if (this.destroyed) return;
    if (epoch !== this.epoch) {
      // The disk version changed while this save ran: its answer belongs to an older base.
      if (outcome.kind === "saved") {
        this.saveValid = false;
        // The state may have moved on while the answer was awaited (adopting the disk version).
        if ((this.state as ControllerState) === "clean") this.state = "dirty";
      }
    } else {
      this.applyOutcome(outcome, snapshot, sequence);
    }
    this.notify();
    if (this.recheckWanted) this.runRecheck();
  }

  private applyOutcome(outcome: SaveOutcome, snapshot: PersistenceSnapshot, sequence: number) {
    if (outcome.kind === "saved") {
      this.baseDigest = outcome.digest;
      this.savedSequence = sequence;
      this.saveValid = true;
      this.failure = null;
      this.conflictDigest = null;
      this.reloadRequired = false;
      this.retries = 0;
      this.lastSavedAt = this.scheduler.now();
      if (this.sequence === sequence) {
        this.state = "clean";
        this.draftTimer.cancel();
        this.options.onSaved?.(snapshot);
        void this.discardCheckpoint();
      } else {
        this.state = "dirty";
      }
      return;
    }
    if (outcome.kind === "conflict") {
      this.state = "conflict";
      this.conflictDigest = outcome.storedDigest;
      void this.requestDraft();
      return;
    }
    this.failure = outcome.reason;
    if (outcome.reason === "not-found") {
      this.state = "detached";
      void this.requestDraft();
      return;
    }
    this.state = "save-error";
    void this.requestDraft();
    if (retriedFailures.includes(outcome.reason) && this.retries < this.timing.retryLimit) {
      const delay = Math.min(this.timing.retryMax, this.timing.retryBase * 2 ** this.retries);
      this.retries += 1;
      this.retryHandle = this.scheduler.setTimer(() => {
        this.retryHandle = null;
        if (this.state === "save-error") void this.requestSave();
      }, delay);
    }
  }

  private cancelRetry(): void {
    if (this.retryHandle !== null) this.scheduler.clearTimer(this.retryHandle);
    this.retryHandle = null;
  }

  /** Saves now when something needs saving, else waits for a running save. */
  async flush(): Promise<ControllerStatus> {
    const draftWasDue = this.draftTimer.pending;
    this.saveTimer.cancel();
    this.draftTimer.cancel();
    if (this.needsSaving()) await this.requestSave();
    else if (this.saveLoop !== null) await this.saveLoop;
    // A draft that was due is not dropped when no save covers the text (conflict, detached).
    if (draftWasDue && this.needsProtection() && this.draftSequence !== this.sequence)
      await this.requestDraft();
    return this.status();
  }

  // --- Recovery drafts -------------------------------------------------------------------------

  /** A clean buffer equals the file, unless the file changed since (the reload case). */
  private needsProtection(): boolean {
    return this.state !== "clean" || this.reloadRequired;
  }

  private requestDraft(): Promise<void> {
    if (this.destroyed) return Promise.resolve();
    if (this.discarding !== null) {
      this.draftAfterDiscard = true;
      return this.discarding.then(() => this.draftLoop ?? undefined);
    }
    if (this.draftLoop !== null) {
      this.draftRerun = true;
      return this.draftLoop;
    }
    const loop = async () => {
      do {
        this.draftRerun = false;
        await this.writeDraftOnce();
      } while (this.draftRerun && !this.destroyed);
    };
    this.draftLoop = loop().finally(() => {
      this.draftLoop = null;
    });
    return this.draftLoop;
  }

  private async writeDraftOnce(): Promise<void> {
    if (this.destroyed || !this.needsProtection()) return;
    const epoch = this.epoch;
    const sequence = this.sequence;
    const snapshot = this.options.snapshot();
    if (snapshot === null) {
      this.draftSequence = null;
      this.notify();
      return;
    }
    try {
      await this.options.drafts.write({
        locator: this.currentLocator,
        documentId: this.documentId,
        baseDigest: this.baseDigest,
        text: snapshot.text,
      });
      if (!this.destroyed && epoch === this.epoch && this.discarding === null) {
        this.draftSequence = sequence;
        this.checkpointed = true;
        this.notify();
      }
    } catch {
      if (epoch === this.epoch) {
        this.draftSequence = null;
        this.notify();
      }
    }
  }

  /** Writes a recovery draft of the current text now (nothing when the file already holds it). */
  checkpoint(): Promise<void> {
    if (this.destroyed || !this.needsProtection()) return Promise.resolve();
    this.draftTimer.cancel();
    return this.requestDraft();
  }

  /** Removes the recovery draft; a checkpoint asked for meanwhile is written afterwards. */
  discardCheckpoint(locator: string = this.currentLocator): Promise<void> {
    if (this.discarding !== null) return this.discarding;
    const discard = async () => {
      if (this.draftLoop !== null) await this.draftLoop;
      try {
        await this.options.drafts.discard(locator);
      } catch {
        // A draft that could not be removed is only a stale copy; recovery recognises it later.
      }
      this.draftSequence = null;
      this.checkpointed = false;
      this.notify();
    };
    this.discarding = discard().finally(() => {
      this.discarding = null;
      if (this.draftAfterDiscard) {
        this.draftAfterDiscard = false;
        void this.requestDraft();
      }
    });
    return this.discarding;
  }

  // --- Protection for the consent step ---------------------------------------------------------

  protectLatest(): Promise<ProtectionAnswer> {
    if (this.protecting !== null) return this.protecting;
    const answer = (protection: Protection): ProtectionAnswer => ({
      target: this.currentLocator,
      epoch: this.epoch,
      sequence: this.sequence,
      protection,
    });
    if (this.destroyed || this.protection() === "saved")
      return Promise.resolve(answer(this.protection()));
    const start = answer("unprotected");
    const work = Promise.all([this.checkpoint(), this.flush()]).then(
      () => undefined,
      () => undefined,
    );
    const limit = new Promise<void>((resolve) => {
      const handle = this.scheduler.setTimer(resolve, this.timing.protectLimit);
      void work.then(() => {
        this.scheduler.clearTimer(handle);
        resolve();
      });
    });
    this.protecting = limit
      .then(() => {
        const unchanged = start.epoch === this.epoch && start.sequence === this.sequence;
        return { ...start, protection: unchanged ? this.protection() : "unprotected" } as const;
      })
      .finally(() => {
        this.protecting = null;
      });
    return this.protecting;
  }

  isProtectionCurrent(answer: ProtectionAnswer): boolean {
    return (
      answer.target === this.currentLocator &&
      answer.epoch === this.epoch &&
      answer.sequence === this.sequence &&
      answer.protection !== "unprotected" &&
      this.protection() !== "unprotected"
    );
  }

  // --- The disk version ------------------------------------------------------------------------

  adoptDiskVersion(digest: string): void {
    if (this.destroyed) return;
    this.epoch += 1;
    this.savedSequence = this.sequence;
    this.saveValid = true;
    this.baseDigest = digest;
    this.conflictDigest = null;
    this.failure = null;
    this.reloadRequired = false;
    this.retries = 0;
    this.saveTimer.cancel();
    this.draftTimer.cancel();
    this.cancelRetry();
    this.state = "clean";
    this.notify();
    void this.discardCheckpoint();
  }

  /** "Keep my version": a save over the version that caused the conflict. */
  overwriteDiskVersion(): Promise<void> {
    if (this.destroyed || this.state !== "conflict") return Promise.resolve();
    return this.requestSave(true);
  }

  /**
   * The file now has `digest` (null: it is gone). `stamp` is `saveStamp` from before the digest
   * was asked for: a check that overlapped a save may have seen the session's own write, so it
   * is asked again once the save has answered.
   */
  noteExternalChange(digest: string | null, stamp?: number): void {
    if (this.destroyed) return;
    const overlapped =
      this.inFlightEpoch !== null || (stamp !== undefined && stamp !== this.saveStampValue);
    if (overlapped && this.options.recheck !== undefined) {
      this.recheckWanted = true;
      if (this.inFlightEpoch === null) this.runRecheck();
      return;
    }
    this.applyExternalChange(digest);
  }

  private runRecheck(): void {
    this.recheckWanted = false;
    this.options.recheck?.();
  }

  private invalidateMarks(): void {
    this.epoch += 1;
    this.saveValid = false;
    this.draftSequence = null;
  }

  private applyExternalChange(digest: string | null): void {
    if (digest === null) {
      if (this.state === "detached") return;
      this.invalidateMarks();
      this.state = "detached";
      this.failure = "not-found";
      this.saveTimer.cancel();
      this.cancelRetry();
      this.notify();
      void this.requestDraft();
      return;
    }
    if (digest === this.baseDigest) {
      if (!this.reloadRequired && this.state !== "detached") return;
      const wasDetached = this.state === "detached";
      this.reloadRequired = false;
      this.saveValid = true;
      if (wasDetached) {
        this.failure = null;
        this.state = this.sequence === this.savedSequence ? "clean" : "dirty";
        // Autosave resumes for edits made while the file was missing.
        if (this.state === "dirty") this.saveTimer.schedule();
      }
      this.notify();
      if (this.state === "clean" && this.checkpointed) void this.discardCheckpoint();
      return;
    }
    if (this.state === "clean") {
      if (this.reloadRequired) return;
      this.invalidateMarks();
      this.reloadRequired = true;
      this.notify();
      return;
    }
    if (this.state === "conflict") return;
    this.invalidateMarks();
    this.conflictDigest = digest;
    this.state = "conflict";
    this.saveTimer.cancel();
    this.cancelRetry();
    this.notify();
    void this.requestDraft();
  }

  /** The document moved: the session follows it, and its recovery draft moves along. */
  retarget(locator: string): void {
    if (this.destroyed || locator === this.currentLocator) return;
    const previous = this.currentLocator;
    this.currentLocator = locator;
    if (!this.checkpointed && this.draftLoop === null) return;
    void this.discardCheckpoint(previous).then(() => {
      if (this.needsProtection()) void this.requestDraft();
    });
  }

  destroy(): void {
    if (this.destroyed) return;
    this.destroyed = true;
    this.saveTimer.cancel();
    this.draftTimer.cancel();
    this.cancelRetry();
    this.notify();
    this.listeners.clear();
  }
}
