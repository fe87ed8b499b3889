// What the consent step asks of a session: protect the latest text now (a checkpoint and a save
// together, within a time limit) and say how well it is protected, for exactly that state of the
// session. A protection already being computed is shared.

import type { SessionMarks } from "./session-marks";
import type { Protection, Scheduler } from "./save-types";

/** What protecting the latest text achieved, and for which state of the session. */
export interface ProtectionAnswer {
  readonly target: string;
  readonly epoch: number;
  readonly sequence: number;
  readonly protection: Protection;
}

export class ProtectionGate {
  private protecting: Promise<ProtectionAnswer> | null = null;

  constructor(
    private readonly marks: SessionMarks,
    private readonly scheduler: Scheduler,
    private readonly limitMs: number,
    /** Writes a checkpoint and saves; settles when both are done. */
    private readonly protectNow: () => Promise<unknown>,
  ) {}

  protectLatest(): Promise<ProtectionAnswer> {
    if (this.protecting !== null) return this.protecting;
    const marks = this.marks;
    const answer = (protection: Protection): ProtectionAnswer => ({
      target: marks.locator,
      epoch: marks.epoch,
      sequence: marks.sequence,
      protection,
    });
    if (marks.destroyed || marks.protection() === "saved")
      return Promise.resolve(answer(marks.protection()));
    const start = answer("unprotected");
    const work = this.protectNow().then(
      () => undefined,
      () => undefined,
    );
    const limit = new Promise<void>((resolve) => {
      const handle = this.scheduler.setTimer(resolve, this.limitMs);
      void work.then(() => {
        this.scheduler.clearTimer(handle);
        resolve();
      });
    });
    this.protecting = limit
      .then(() => {
        const unchanged = start.epoch === marks.epoch && start.sequence === marks.sequence;
        return { ...start, protection: unchanged ? marks.protection() : "unprotected" } as const;
      })
      .finally(() => {
        this.protecting = null;
      });
    return this.protecting;
  }

  isCurrent(answer: ProtectionAnswer): boolean {
    const marks = this.marks;
    return (
      answer.target === marks.locator &&
      answer.epoch === marks.epoch &&
      answer.sequence === marks.sequence &&
      answer.protection !== "unprotected" &&
      marks.protection() !== "unprotected"
    );
  }
}
