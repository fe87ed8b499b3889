// Where sync stands, in the footer's words: one line for the engine's status at a given moment,
// whether a progress bar goes with it, and whether a click should open the list of what needs
// the writer.

import { relativeTime } from "../pages/format";
import { syncStatusTexts } from "./messages";
import type { SyncStatus } from "./sync-wire";

/** Work this long (in files) shows a bar; a handful of files finishes before a bar would help. */
export const progressBarFrom = 20;

export interface FooterStatus {
  readonly text: string;
  /** 0–1 for long work, null when no bar is drawn. */
  readonly bar: number | null;
  readonly attention: number;
}

function retryText(retryAt: number | null, now: number): string {
  if (retryAt === null) return syncStatusTexts.offlineNoRetry;
  const wait = retryAt - now;
  if (wait <= 0) return syncStatusTexts.offline(syncStatusTexts.retryNow);
  if (wait < 60_000) return syncStatusTexts.offline(syncStatusTexts.retryInSeconds);
  return syncStatusTexts.offline(syncStatusTexts.retryInMinutes(Math.round(wait / 60_000)));
}

/** Null when sync was never set up for the Vault: the footer then says nothing about it. */
export function footerStatus(status: SyncStatus | null, now: number): FooterStatus | null {
  if (status === null || !status.configured) return null;
  const attention = status.attention.length;
  const line = (text: string, bar: number | null = null) => ({ text, bar, attention });
  // What needs the writer outranks everything else the footer could say.
  if (attention > 0) return line(syncStatusTexts.attention(attention));
  if (!status.enabled) return line(syncStatusTexts.stopped);
  switch (status.phase) {
    case "syncing": {
      const progress = status.progress;
      if (progress === null) return line(syncStatusTexts.syncing);
      const done = Math.min(progress.done, progress.total);
      const bar = progress.total >= progressBarFrom ? done / progress.total : null;
      return line(syncStatusTexts.syncingCount(done, progress.total), bar);
    }
    case "offline":
      return line(retryText(status.retryAt, now));
    case "paused":
      return line(syncStatusTexts.paused);
    case "off":
      return line(syncStatusTexts.stopped);
    default:
      if (status.paused) return line(syncStatusTexts.paused);
      return line(
        status.lastSyncedAt === null
          ? syncStatusTexts.notYetSynced
          : syncStatusTexts.synced(relativeTime(status.lastSyncedAt, now)),
      );
  }
}

/** How soon the line may read differently with no new status: the next minute or retry. */
export function nextTick(status: SyncStatus | null, now: number): number | null {
  if (status === null || !status.configured) return null;
  if (status.phase === "offline" && status.retryAt !== null && status.retryAt > now)
    return Math.min(15_000, status.retryAt - now);
  if (status.lastSyncedAt !== null) return 30_000;
  return null;
}
