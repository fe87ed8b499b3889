// The places a review is opened from, as review sources: a save conflict (the live text against
// the file that changed under it), a recovery copy found when the Vault opened (the copy against
// the file as it is now), and an interrupted save whose document also changed outside TAVO (the
// bytes the save preserved from before it against the file). All read the disk side through the
// same reader and follow the file through the same change events.

import { lastSegment, parseLocator } from "../vault/locator";
import { reviewTexts } from "./messages";
import type { DiskVersion, FinishAnswer, ReviewSource } from "./review-session";

export interface ReviewFiles {
  read(locator: string): Promise<DiskVersion>;
  /** Calls `onChange` when the file may have changed; returns the unsubscribe. */
  watch(locator: string, onChange: () => void): () => void;
}

function fileName(locator: string): string {
  return lastSegment(parseLocator(locator).path);
}

/**
 * The live text against the file on disk. `finish` saves the merged text over the disk version
 * it was compared with; false when the live text was edited since the review began.
 */
export function conflictReview(
  files: ReviewFiles,
  locator: string,
  mine: string,
  finish: (text: string, diskDigest: string) => Promise<boolean>,
): ReviewSource {
  return {
    locator,
    fileName: fileName(locator),
    kind: "conflict",
    mine,
    readDisk: () => files.read(locator),
    watch: (onChange) => files.watch(locator, onChange),
    finish: async (text, diskDigest): Promise<FinishAnswer> =>
      (await finish(text, diskDigest))
        ? { ok: true }
        : { ok: false, message: reviewTexts.changedWhileReviewing },
  };
}

/**
 * A recovery copy against the file on disk. Finishing restores the merged text as "Restore"
 * restores the copy; `restore` answers false when the writer kept an open document instead.
 */
export function recoveryReview(
  files: ReviewFiles,
  locator: string,
  copy: string,
  restore: (text: string) => Promise<boolean>,
): ReviewSource {
  return {
    locator,
    fileName: fileName(locator),
    kind: "recovery",
    mine: copy,
    readDisk: () => files.read(locator),
    watch: (onChange) => files.watch(locator, onChange),
    finish: async (text): Promise<FinishAnswer> =>
      (await restore(text)) ? { ok: true } : { ok: false, message: null },
  };
}

/**
 * An interrupted save whose document changed outside TAVO: the bytes the save preserved from
 * before it against the file on disk. Those bytes are the writer's side, as a recovery copy is:
 * they are the last version TAVO held, while the file is the outside change to weigh against
 * them. Finishing restores the merged text as "Restore" restores a copy. Null when the save kept
 * no previous bytes, so there is nothing to compare.
 */
export async function interruptedSaveReview(
  files: ReviewFiles,
  locator: string,
  readPrevious: () => Promise<string | null>,
  restore: (text: string) => Promise<boolean>,
): Promise<ReviewSource | null> {
  const previous = await readPrevious();
  return previous === null ? null : recoveryReview(files, locator, previous, restore);
}
