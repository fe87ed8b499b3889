// What a change of the file on disk means for an editing session, given the digest now on disk
// (null: the file is gone). A missing file detaches the session; the base digest coming back
// settles a reload or a detachment; another digest asks a clean session to reload and puts a
// session with unsaved edits into conflict. Autosave stops in conflict and detached; drafts go on.

import type { SessionMarks } from "./session-marks";

/** What the rule asks of the save controller around the marks it moves. */
export interface ExternalChangeEffects {
  cancelSave(): void;
  scheduleSave(): void;
  cancelRetry(): void;
  requestDraft(): void;
  discardCheckpoint(): void;
  notify(): void;
}

export function applyExternalChange(
  marks: SessionMarks,
  digest: string | null,
  effects: ExternalChangeEffects,
): void {
  if (digest === null) {
    if (marks.state === "detached") return;
    marks.invalidate();
    marks.state = "detached";
    marks.failure = "not-found";
    effects.cancelSave();
    effects.cancelRetry();
    effects.notify();
    effects.requestDraft();
    return;
  }
  if (digest === marks.baseDigest) {
    if (!marks.reloadRequired && marks.state !== "detached") return;
    const wasDetached = marks.state === "detached";
    marks.reloadRequired = false;
    marks.saveValid = true;
    if (wasDetached) {
      marks.failure = null;
      marks.state = marks.sequence === marks.savedSequence ? "clean" : "dirty";
      // Autosave resumes for edits made while the file was missing.
      if (marks.state === "dirty") effects.scheduleSave();
    }
    effects.notify();
    if (marks.state === "clean" && marks.checkpointed) effects.discardCheckpoint();
    return;
  }
  if (marks.state === "clean") {
    if (marks.reloadRequired) return;
    marks.invalidate();
    marks.reloadRequired = true;
    effects.notify();
    return;
  }
  if (marks.state === "conflict") return;
  marks.invalidate();
  marks.conflictDigest = digest;
  marks.state = "conflict";
  effects.cancelSave();
  effects.cancelRetry();
  effects.notify();
  effects.requestDraft();
}
