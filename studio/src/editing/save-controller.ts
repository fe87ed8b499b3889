// The save controller of one open document: it decides when the text is saved, when a recovery
// draft is written, how failures are retried, and what an outside change to the file means.
// Every asynchronous answer is checked against the epoch (the disk version the session is based
// on) and the sequence (the edits) before it is applied, so a late answer never overrides a newer
// state. The marks it keeps, the draft writer, the protection asked for by the consent step and
// the outside-change rule are modules of their own.

import { CheckpointWriter, type DraftSink } from "./checkpoint-writer";
import { CeilingDebounce } from "./debounce";
import { applyExternalChange } from "./external-change";
import { ProtectionGate, type ProtectionAnswer } from "./protection-gate";
import {
  defaultTiming,
  windowScheduler,
  type ControllerState,
  type ControllerStatus,
  type FailureReason,
  type PersistenceSnapshot,
  type SaveOutcome,
  type Scheduler,
  type Timing,
} from "./save-types";
import { SessionMarks } from "./session-marks";

export type { ProtectionAnswer };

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

const retriedFailures: readonly FailureReason[] = ["unavailable", "locked", "unknown"];

export class SaveController {
  private readonly options: SaveControllerOptions;
  private readonly timing: Timing;
  private readonly scheduler: Scheduler;
  private readonly marks: SessionMarks;
  private readonly checkpoints: CheckpointWriter;
  private readonly protectionGate: ProtectionGate;

  private saveLoop: Promise<void> | null = null;
  private rerun = false;
  private rerunForced = false;
  /** Rises when a save starts and when it ends; an outside-change check that spans one is stale. */
  private saveStampValue = 0;
  private recheckWanted = false;
  private retryHandle: unknown = null;
  private readonly saveTimer: CeilingDebounce;
  private readonly draftTimer: CeilingDebounce;

  private readonly listeners = new Set<() => void>();
  private cachedStatus: ControllerStatus | null = null;

  constructor(options: SaveControllerOptions) {
    this.options = options;
    this.timing = { ...defaultTiming, ...options.timing };
    this.scheduler = options.scheduler ?? windowScheduler;
    this.marks = new SessionMarks(options.locator, options.documentId, options.baseDigest);
    this.checkpoints = new CheckpointWriter(this.marks, options.drafts, options.snapshot, () =>
      this.notify(),
    );
    this.protectionGate = new ProtectionGate(
      this.marks,
      this.scheduler,
      this.timing.protectLimit,
      () => Promise.all([this.checkpoint(), this.flush()]),
    );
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
    return this.marks.locator;
  }

  get saveStamp(): number {
    return this.saveStampValue;
  }

  get isDestroyed(): boolean {
    return this.marks.destroyed;
  }

  // --- Status ----------------------------------------------------------------------------------

  status = (): ControllerStatus => {
    if (this.cachedStatus === null) this.cachedStatus = this.marks.status();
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
    this.marks.documentId = documentId;
  }

  // --- Editing ---------------------------------------------------------------------------------

  noteChange(): void {
    const marks = this.marks;
    if (marks.destroyed) return;
    marks.sequence += 1;
    if (marks.state === "clean") marks.state = "dirty";
    if (marks.state === "dirty" || marks.state === "saving" || marks.state === "save-error") {
      if (this.saveLoop !== null) this.rerun = true;
      else this.saveTimer.schedule();
    }
    this.draftTimer.schedule();
    this.notify();
  }

  // --- Saving ----------------------------------------------------------------------------------

  private requestSave(force = false): Promise<void> {
    if (this.marks.destroyed) return Promise.resolve();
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
      } while (!this.marks.destroyed && this.rerun && (forced || this.marks.needsSaving()));
    };
    this.saveLoop = loop().finally(() => {
      this.saveLoop = null;
    });
    return this.saveLoop;
  }

  private async saveOnce(force: boolean): Promise<void> {
    const marks = this.marks;
    if (marks.destroyed) return;
    if (
      !force &&
      (marks.state === "conflict" || marks.state === "detached" || !marks.needsSaving())
    )
      return;
    this.cancelRetry();
    const epoch = marks.epoch;
    const sequence = marks.sequence;
    const snapshot = this.options.snapshot();
    if (snapshot === null) {
      marks.state = "save-error";
      marks.failure = "unknown";
      this.notify();
      void this.requestDraft();
      return;
    }
    const expected = force ? (marks.conflictDigest ?? marks.baseDigest) : marks.baseDigest;
    marks.state = "saving";
    marks.inFlightEpoch = epoch;
    this.saveStampValue += 1;
    this.notify();
    let outcome: SaveOutcome;
    try {
      outcome = await this.options.save(marks.locator, snapshot, expected === "" ? null : expected);
    } catch {
      outcome = { kind: "failed", reason: "unknown" };
    }
    marks.inFlightEpoch = null;
    this.saveStampValue += 1;
    if (marks.destroyed) return;
    if (epoch !== marks.epoch) {
      // The disk version changed while this save ran: its answer belongs to an older base.
      if (outcome.kind === "saved") {
        marks.saveValid = false;
        // The state may have moved on while the answer was awaited (adopting the disk version).
        if ((marks.state as ControllerState) === "clean") marks.state = "dirty";
      }
    } else {
      this.applyOutcome(outcome, snapshot, sequence);
    }
    this.notify();
    if (this.recheckWanted) this.runRecheck();
  }

  private applyOutcome(outcome: SaveOutcome, snapshot: PersistenceSnapshot, sequence: number) {
    const marks = this.marks;
    if (outcome.kind === "saved") {
      marks.baseDigest = outcome.digest;
      marks.savedSequence = sequence;
      marks.saveValid = true;
      marks.failure = null;
      marks.conflictDigest = null;
      marks.reloadRequired = false;
      marks.retries = 0;
      marks.lastSavedAt = this.scheduler.now();
      if (marks.sequence === sequence) {
        marks.state = "clean";
        this.draftTimer.cancel();
        this.options.onSaved?.(snapshot);
        void this.discardCheckpoint();
      } else {
        marks.state = "dirty";
      }
      return;
    }
    if (outcome.kind === "conflict") {
      marks.state = "conflict";
      marks.conflictDigest = outcome.storedDigest;
      void this.requestDraft();
      return;
    }
    marks.failure = outcome.reason;
    if (outcome.reason === "not-found") {
      marks.state = "detached";
      void this.requestDraft();
      return;
    }
    marks.state = "save-error";
    void this.requestDraft();
    if (retriedFailures.includes(outcome.reason) && marks.retries < this.timing.retryLimit) {
      const delay = Math.min(this.timing.retryMax, this.timing.retryBase * 2 ** marks.retries);
      marks.retries += 1;
      this.retryHandle = this.scheduler.setTimer(() => {
        this.retryHandle = null;
        if (marks.state === "save-error") void this.requestSave();
      }, delay);
    }
  }

  private cancelRetry(): void {
    if (this.retryHandle !== null) this.scheduler.clearTimer(this.retryHandle);
    this.retryHandle = null;
  }

  /** Saves now when something needs saving, else waits for a running save. */
  async flush(): Promise<ControllerStatus> {
    const marks = this.marks;
    const draftWasDue = this.draftTimer.pending;
    this.saveTimer.cancel();
    this.draftTimer.cancel();
    if (marks.needsSaving()) await this.requestSave();
    else if (this.saveLoop !== null) await this.saveLoop;
    // A draft that was due is not dropped when no save covers the text (conflict, detached).
    if (draftWasDue && marks.needsProtection() && marks.draftSequence !== marks.sequence)
      await this.requestDraft();
    return this.status();
  }

  // --- Recovery drafts -------------------------------------------------------------------------

  private requestDraft(): Promise<void> {
    return this.checkpoints.request();
  }

  /** Writes a recovery draft of the current text now (nothing when the file already holds it). */
  checkpoint(): Promise<void> {
    if (this.marks.destroyed || !this.marks.needsProtection()) return Promise.resolve();
    this.draftTimer.cancel();
    return this.requestDraft();
  }

  /** Removes the recovery draft; a checkpoint asked for meanwhile is written afterwards. */
  discardCheckpoint(locator: string = this.marks.locator): Promise<void> {
    return this.checkpoints.discard(locator);
  }

  // --- Protection for the consent step ---------------------------------------------------------

  protectLatest(): Promise<ProtectionAnswer> {
    return this.protectionGate.protectLatest();
  }

  isProtectionCurrent(answer: ProtectionAnswer): boolean {
    return this.protectionGate.isCurrent(answer);
  }

  // --- The disk version ------------------------------------------------------------------------

  adoptDiskVersion(digest: string): void {
    const marks = this.marks;
    if (marks.destroyed) return;
    marks.epoch += 1;
    marks.savedSequence = marks.sequence;
    marks.saveValid = true;
    marks.baseDigest = digest;
    marks.conflictDigest = null;
    marks.failure = null;
    marks.reloadRequired = false;
    marks.retries = 0;
    this.saveTimer.cancel();
    this.draftTimer.cancel();
    this.cancelRetry();
    marks.state = "clean";
    this.notify();
    void this.discardCheckpoint();
  }

  /**
   * "Keep my version": a save over the version that caused the conflict. `diskDigest` names the
   * disk version the writer has seen instead, when it was read again since (a review).
   */
  overwriteDiskVersion(diskDigest?: string): Promise<void> {
    if (this.marks.destroyed || this.marks.state !== "conflict") return Promise.resolve();
    if (diskDigest !== undefined && diskDigest !== "") this.marks.conflictDigest = diskDigest;
    return this.requestSave(true);
  }

  /**
   * The file now has `digest` (null: it is gone). `stamp` is `saveStamp` from before the digest
   * was asked for: a check that overlapped a save may have seen the session's own write, so it
   * is asked again once the save has answered.
   */
  noteExternalChange(digest: string | null, stamp?: number): void {
    if (this.marks.destroyed) return;
    const overlapped =
      this.marks.inFlightEpoch !== null || (stamp !== undefined && stamp !== this.saveStampValue);
    if (overlapped && this.options.recheck !== undefined) {
      this.recheckWanted = true;
      if (this.marks.inFlightEpoch === null) this.runRecheck();
      return;
    }
    applyExternalChange(this.marks, digest, {
      cancelSave: () => this.saveTimer.cancel(),
      scheduleSave: () => this.saveTimer.schedule(),
      cancelRetry: () => this.cancelRetry(),
      requestDraft: () => void this.requestDraft(),
      discardCheckpoint: () => void this.discardCheckpoint(),
      notify: () => this.notify(),
    });
  }

  private runRecheck(): void {
    this.recheckWanted = false;
    this.options.recheck?.();
  }

  /** The document moved: the session follows it, and its recovery draft moves along. */
  retarget(locator: string): void {
    const marks = this.marks;
    if (marks.destroyed || locator === marks.locator) return;
    const previous = marks.locator;
    marks.locator = locator;
    if (!marks.checkpointed && !this.checkpoints.writing) return;
    void this.discardCheckpoint(previous).then(() => {
      if (marks.needsProtection()) void this.requestDraft();
    });
  }

  destroy(): void {
    if (this.marks.destroyed) return;
    this.marks.destroyed = true;
    this.saveTimer.cancel();
    this.draftTimer.cancel();
    this.cancelRetry();
    this.notify();
    this.listeners.clear();
  }
}
