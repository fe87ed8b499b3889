import { describe, expect, it } from "vitest";
import {
  activityEntries,
  groupByDay,
  historyEntries,
  historyMessage,
  rangeStart,
  type ActivityEntry,
} from "./activity";
import { buildLibraryIndex } from "./library-entries";
import type { ScanView } from "./scan-view";
import { scanEntry, testVaultId } from "./test-scans";

const at = (day: number, hour: number, minute = 0) =>
  new Date(2025, 2, day, hour, minute).getTime();

function indexOf(entries: [string, number][]) {
  return buildLibraryIndex(testVaultId, {
    vaultId: testVaultId,
    entries: entries.map(([path, time]) => scanEntry(path, time)),
    truncated: false,
  });
}

describe("activity from a scan", () => {
  const index = indexOf([
    ["Notes/", at(10, 9)],
    ["readme.md", at(10, 9)],
    ["never.md", 0],
    ["Notes/board.canvas", at(10, 8)],
    ["Notes/photo.png", at(10, 7)],
    ["Notes/paper.pdf", at(10, 6)],
    ["Notes/data.csv", at(10, 5)],
  ]);
  const activity = activityEntries(index.entries);

  it("has one 'updated' entry per file with a modification time, never for folders", () => {
    expect(activity.map((a) => [a.title, a.kind, a.event, a.detail])).toEqual([
      ["readme.md", "document", "updated", "In the Vault root"],
      ["board.canvas", "canvas", "updated", "In Notes"],
      ["photo.png", "image", "updated", "In Notes"],
      ["paper.pdf", "other", "updated", "In Notes"],
      ["data.csv", "other", "updated", "In Notes"],
    ]);
  });
});

describe("History's ranges and scopes", () => {
  // Ten past midnight on the 10th of March: "Today" is only ten minutes old.
  const now = at(10, 0, 10);
  const index = indexOf([
    ["late.md", at(9, 23, 55)],
    ["early.md", at(10, 0, 5)],
    ["board.canvas", at(10, 0, 1)],
    ["week.md", at(4, 0, 0)],
    ["old.md", at(3, 23, 59)],
    ["month.png", at(1, 12)],
  ]);
  const activity = activityEntries(index.entries);
  const titles = (entries: ActivityEntry[]) => entries.map((e) => e.title);

  it("'Today' after midnight shows only what changed since local midnight", () => {
    expect(titles(historyEntries(activity, "all", "today", now))).toEqual([
      "early.md",
      "board.canvas",
    ]);
  });

  it("counts 7 and 30 days back from local midnight, newest first", () => {
    expect(rangeStart("week", now)).toBe(at(4, 0));
    expect(titles(historyEntries(activity, "all", "week", now))).toEqual([
      "early.md",
      "board.canvas",
      "late.md",
      "week.md",
    ]);
    expect(historyEntries(activity, "all", "month", now)).toHaveLength(6);
  });

  it.each([
    ["all", ["early.md", "board.canvas", "late.md", "week.md", "old.md", "month.png"]],
    ["documents", ["early.md", "late.md", "week.md", "old.md"]],
    ["canvas", ["board.canvas"]],
    ["versions", []],
    ["comments", []],
  ] as const)("scope %s", (scope, expected) => {
    expect(titles(historyEntries(activity, scope, "month", now))).toEqual(expected);
  });

  it("groups by local day as Today, Yesterday, then weekday, day and month", () => {
    const groups = groupByDay(historyEntries(activity, "all", "week", now), now, "en-US");
    expect(groups.map((g) => [g.label, titles([...g.entries])])).toEqual([
      ["Today", ["early.md", "board.canvas"]],
      ["Yesterday", ["late.md"]],
      ["Tuesday, March 4", ["week.md"]],
    ]);
  });
});

describe("what History says instead of rows", () => {
  const index = indexOf([["a.md", 1]]);
  const ready: ScanView = { status: "ready", vaultName: "W", index };

  it.each<[string, ScanView, number, number, string | null]>([
    [
      "no Vault",
      { status: "no-vault" },
      0,
      0,
      "Open a Vault and its documents, versions and changes appear here, grouped by day.",
    ],
    ["reading", { status: "loading", vaultName: "W" }, 0, 0, "Reading your Vault…"],
    [
      "unreadable",
      { status: "failed", vaultName: "W", message: "This Vault could not be read." },
      0,
      0,
      "This Vault could not be read.",
    ],
    ["no activity", ready, 0, 0, "This Vault has no activity yet."],
    ["nothing in range", ready, 3, 0, "Nothing in this range. Try 7 or 30 days."],
    ["rows", ready, 3, 2, null],
  ])("%s", (_, view, activity, shown, text) => {
    expect(historyMessage(view, activity, shown)).toBe(text);
  });
});
