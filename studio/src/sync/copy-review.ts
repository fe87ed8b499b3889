// "Compare" on a conflict copy sync kept: the existing side-by-side review of the file against
// its copy, opened in the file's tab. Finishing writes the chosen text into the file through
// the tab's normal save and only then moves the copy to the Trash, so the copy is never gone
// before its lines are safely somewhere.

import type { DiskVersion, FinishAnswer, ReviewSource } from "../review/review-session";
import { formatLocator, lastSegment } from "../vault/locator";
import { attentionTexts } from "./messages";
import type { AttentionItem } from "./sync-wire";

export type ConflictItem = Extract<AttentionItem, { kind: "conflict" }>;

/** What the review of a copy needs from the window around it. */
export interface CopyReviewHost {
  /** Shows the file in a tab (the review is drawn there, in place of the editor). */
  openDocument(locator: string): void;
  openReview(source: ReviewSource): void;
  readFile(locator: string): Promise<DiskVersion>;
  /** Calls `onChange` when the file may have changed; returns the unsubscribe. */
  watch(locator: string, onChange: () => void): () => void;
  /**
   * Saves `text` into the file through its tab's session, over the version with `diskDigest`.
   * Null once it is saved; otherwise the sentence saying why nothing was written.
   */
  saveReviewed(locator: string, text: string, diskDigest: string): Promise<string | null>;
  /** Moves an entry of the Vault to the Trash; false when it did not go. */
  trash(path: string): Promise<boolean>;
  /** Says something to the writer outside the review (which has closed by then). */
  report(message: string): void;
  /** Asks sync where it stands again, so the copy's item leaves the list. */
  refresh(): void;
}

/** The review source for a conflict item: the copy on the writer's side, the file on disk. */
export function copyReviewSource(
  host: CopyReviewHost,
  vaultId: string,
  item: ConflictItem,
  copy: string,
): ReviewSource {
  const locator = formatLocator(vaultId, item.path);
  return {
    locator,
    fileName: lastSegment(item.path),
    // The copy plays the part a recovery copy plays: the other text to weigh against the file.
    kind: "recovery",
    labels: { mine: attentionTexts.reviewMine, disk: attentionTexts.reviewDisk },
    mine: copy,
    readDisk: () => host.readFile(locator),
    watch: (onChange) => host.watch(locator, onChange),
    finish: async (text, diskDigest): Promise<FinishAnswer> => {
      const refusal = await host.saveReviewed(locator, text, diskDigest);
      if (refusal !== null) return { ok: false, message: refusal };
      // The file holds the chosen text now; the review is done even if the copy stays behind.
      if (!(await host.trash(item.copyPath))) host.report(attentionTexts.trashFailed);
      host.refresh();
      return { ok: true };
    },
  };
}

/** Reads the copy and opens the review; the sentence to show when the copy cannot be read. */
export async function compareCopy(
  host: CopyReviewHost,
  vaultId: string,
  item: ConflictItem,
): Promise<string | null> {
  let copy: DiskVersion;
  try {
    copy = await host.readFile(formatLocator(vaultId, item.copyPath));
  } catch {
    return attentionTexts.copyUnreadable;
  }
  const source = copyReviewSource(host, vaultId, item, copy.text);
  host.openDocument(source.locator);
  host.openReview(source);
  return null;
}
