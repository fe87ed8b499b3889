// The state of one editing session as its save controller keeps it: where the text stands (clean,
// dirty, saving, …), the counters every asynchronous answer is checked against (the epoch: the disk
// version the session is based on; the sequence: the edits), and what the last save and the last
// recovery draft cover. The save loop, the draft writer and the outside-change rule all read and
// move these marks; protection is derived from them alone.

import type { ControllerState, ControllerStatus, FailureReason, Protection } from "./save-types";

export class SessionMarks {
  locator: string;
  /** The file's `tavo_id`, or "". */
  documentId: string;

  state: ControllerState = "clean";
  /** The content hash the buffer is based on, or "" when there is none. */
  baseDigest: string;
  conflictDigest: string | null = null;
  failure: FailureReason | null = null;
  retries = 0;
  lastSavedAt: number | null = null;
  reloadRequired = false;
  checkpointed = false;

  epoch = 0;
  sequence = 0;
  savedSequence = 0;
  saveValid = true;
  draftSequence: number | null = null;
  destroyed = false;
  /** Epoch of the save whose answer is awaited, or null. */
  inFlightEpoch: number | null = null;

  constructor(locator: string, documentId: string, baseDigest: string) {
    this.locator = locator;
    this.documentId = documentId;
    this.baseDigest = baseDigest;
  }

  protection(): Protection {
    const olderSaveInFlight = this.inFlightEpoch !== null && this.inFlightEpoch < this.epoch;
    if (this.saveValid && this.savedSequence === this.sequence && !olderSaveInFlight)
      return "saved";
    if (this.draftSequence === this.sequence) return "recovery-only";
    return "unprotected";
  }

  status(): ControllerStatus {
    return {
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

  needsSaving(): boolean {
    return this.state === "dirty" || this.state === "save-error";
  }

  /** A clean buffer equals the file, unless the file changed since (the reload case). */
  needsProtection(): boolean {
    return this.state !== "clean" || this.reloadRequired;
  }

  /** The disk version the session is based on changed: no earlier save or draft covers it. */
  invalidate(): void {
    this.epoch += 1;
    this.saveValid = false;
    this.draftSequence = null;
  }
}
