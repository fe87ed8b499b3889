// The recovery drafts (checkpoints) of one editing session. Writes run one at a time with one
// flagged rerun; a draft counts only when the disk version it was based on is still the
// session's. Discarding waits for a running write, and a checkpoint asked for meanwhile is
// written after it.

import type { SessionMarks } from "./session-marks";
import type { DraftWrite, PersistenceSnapshot } from "./save-types";

export interface DraftSink {
  write(draft: DraftWrite): Promise<unknown>;
  discard(locator: string): Promise<unknown>;
}

export class CheckpointWriter {
  private draftLoop: Promise<void> | null = null;
  private draftRerun = false;
  private discarding: Promise<void> | null = null;
  private draftAfterDiscard = false;

  constructor(
    private readonly marks: SessionMarks,
    private readonly drafts: DraftSink,
    private readonly snapshot: () => PersistenceSnapshot | null,
    private readonly notify: () => void,
  ) {}

  /** True while a draft is being written. */
  get writing(): boolean {
    return this.draftLoop !== null;
  }

  request(): Promise<void> {
    if (this.marks.destroyed) return Promise.resolve();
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
      } while (this.draftRerun && !this.marks.destroyed);
    };
    this.draftLoop = loop().finally(() => {
      this.draftLoop = null;
    });
    return this.draftLoop;
  }

  private async writeDraftOnce(): Promise<void> {
    const marks = this.marks;
    if (marks.destroyed || !marks.needsProtection()) return;
    const epoch = marks.epoch;
    const sequence = marks.sequence;
    const snapshot = this.snapshot();
    if (snapshot === null) {
      marks.draftSequence = null;
      this.notify();
      return;
    }
    try {
      await this.drafts.write({
        locator: marks.locator,
        documentId: marks.documentId,
        baseDigest: marks.baseDigest,
        text: snapshot.text,
      });
      if (!marks.destroyed && epoch === marks.epoch && this.discarding === null) {
        marks.draftSequence = sequence;
        marks.checkpointed = true;
        this.notify();
      }
    } catch {
      if (epoch === marks.epoch) {
        marks.draftSequence = null;
        this.notify();
      }
    }
  }

  /** Removes the recovery draft; a checkpoint asked for meanwhile is written afterwards. */
  discard(locator: string): Promise<void> {
    if (this.discarding !== null) return this.discarding;
    const discard = async () => {
      if (this.draftLoop !== null) await this.draftLoop;
      try {
        await this.drafts.discard(locator);
      } catch {
        // A draft that could not be removed is only a stale copy; recovery recognises it later.
      }
      this.marks.draftSequence = null;
      this.marks.checkpointed = false;
      this.notify();
    };
    this.discarding = discard().finally(() => {
      this.discarding = null;
      if (this.draftAfterDiscard) {
        this.draftAfterDiscard = false;
        void this.request();
      }
    });
    return this.discarding;
  }
}
