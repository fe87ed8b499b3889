// Recent activity derived from a scan, and the History page's choices over it: scopes, ranges
// counted from local midnight, and days grouped newest first.

import { dateFormatter } from "./format";
import type { LibraryEntry, LibraryIndex } from "./library-entries";
import { historyTexts, readingYourVault } from "./messages";
import type { ScanView } from "./scan-view";

export type ActivityEvent = "updated" | "created" | "restored" | "renamed" | "synced";
export type ActivityKind = "document" | "canvas" | "image" | "other";

export interface ActivityEntry {
  readonly id: string;
  readonly path: string;
  readonly title: string;
  readonly event: ActivityEvent;
  readonly detail: string;
  readonly time: number;
  readonly kind: ActivityKind;
  readonly openable: boolean;
}

function activityKind(entry: LibraryEntry): ActivityKind {
  switch (entry.kind) {
    case "markdown":
      return "document";
    case "canvas":
      return "canvas";
    case "image":
      return "image";
    default:
      return "other";
  }
}

/**
 * Every file with a modification time becomes one "updated" entry: the scan knows when a file
 * last changed, not what happened to it, so the other events are never produced here.
 */
export function activityEntries(entries: readonly LibraryEntry[]): ActivityEntry[] {
  const activity: ActivityEntry[] = [];
  for (const entry of entries) {
    if (entry.kind === "folder" || !(entry.modifiedAt > 0)) continue;
    activity.push({
      id: entry.id,
      path: entry.path,
      title: entry.name,
      event: "updated",
      detail: entry.folder === "" ? historyTexts.inRoot : historyTexts.inFolder(entry.folder),
      time: entry.modifiedAt,
      kind: activityKind(entry),
      openable: entry.openable,
    });
  }
  return activity;
}

export const historyScopes = ["all", "documents", "canvas", "versions", "comments"] as const;
export type HistoryScope = (typeof historyScopes)[number];

export const historyRanges = ["today", "week", "month"] as const;
export type HistoryRange = (typeof historyRanges)[number];

const rangeDays: Record<HistoryRange, number> = { today: 1, week: 7, month: 30 };

function inScope(entry: ActivityEntry, scope: HistoryScope): boolean {
  switch (scope) {
    case "all":
      return true;
    case "documents":
      return entry.kind === "document";
    case "canvas":
      return entry.kind === "canvas";
    case "versions":
      return entry.event === "restored";
    case "comments":
      return false;
  }
}

/** Local midnight `daysBack` days before the day of `now` (0 is today's midnight). */
export function localMidnight(now: number, daysBack = 0): number {
  const date = new Date(now);
  // Calendar arithmetic, not 24-hour steps, so a day that gains or loses an hour still starts
  // at midnight.
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() - daysBack).getTime();
}

/** The first moment a range covers: "Today" is since midnight, "7 days" six midnights before. */
export function rangeStart(range: HistoryRange, now: number): number {
  return localMidnight(now, rangeDays[range] - 1);
}

export function historyEntries(
  activity: readonly ActivityEntry[],
  scope: HistoryScope,
  range: HistoryRange,
  now: number,
): ActivityEntry[] {
  const start = rangeStart(range, now);
  return activity
    .filter((entry) => entry.time >= start && inScope(entry, scope))
    .sort((a, b) => b.time - a.time);
}

export interface DayGroup {
  /** The local midnight that starts the day. */
  readonly day: number;
  readonly label: string;
  readonly entries: readonly ActivityEntry[];
}

export function dayLabel(day: number, now: number, locale?: string): string {
  const today = localMidnight(now);
  if (day === today) return historyTexts.today;
  if (day === localMidnight(now, 1)) return historyTexts.yesterday;
  return dateFormatter(locale, "day").format(day);
}

/** Entries already sorted newest first, cut into local days. */
export function groupByDay(
  entries: readonly ActivityEntry[],
  now: number,
  locale?: string,
): DayGroup[] {
  const groups: { day: number; entries: ActivityEntry[] }[] = [];
  for (const entry of entries) {
    const day = localMidnight(entry.time);
    const last = groups[groups.length - 1];
    if (last !== undefined && last.day === day) last.entries.push(entry);
    else groups.push({ day, entries: [entry] });
  }
  return groups.map((group) => ({ ...group, label: dayLabel(group.day, now, locale) }));
}

/** The History page's line instead of rows, or null when there are rows to show. */
export function historyMessage(
  view: ScanView,
  activityCount: number,
  shownCount: number,
): string | null {
  switch (view.status) {
    case "no-vault":
      return historyTexts.noVault;
    case "loading":
      return readingYourVault;
    case "failed":
      return view.message;
    case "ready":
      if (activityCount === 0) return historyTexts.noActivity;
      return shownCount === 0 ? historyTexts.nothingInRange : null;
  }
}

const activityByIndex = new WeakMap<LibraryIndex, readonly ActivityEntry[]>();

/** The activity of an indexed scan, derived once per scan. */
export function indexActivity(index: LibraryIndex): readonly ActivityEntry[] {
  let activity = activityByIndex.get(index);
  if (activity === undefined) {
    activity = activityEntries(index.entries);
    activityByIndex.set(index, activity);
  }
  return activity;
}
