import { describe, expect, it } from "vitest";
import { footerStatus } from "./status-text";
import { readStatus } from "./sync-wire";
import { wireStatus } from "./test-sync";

const now = 1_700_000_600_000;
const status = (change: Record<string, unknown>) => readStatus(wireStatus("v1", change));
const conflict = { id: "c", kind: "conflict", path: "a.md", copyPath: "b.md", message: "" };

describe("the footer's line", () => {
  it.each([
    ["synced moments ago", { lastSyncedAt: now - 20_000 }, "Synced just now", null],
    ["synced earlier", { lastSyncedAt: now - 5 * 60_000 }, "Synced 5 minutes ago", null],
    ["never synced yet", { lastSyncedAt: null }, "Not synced yet", null],
    ["short work", { phase: "syncing", progress: { done: 3, total: 7 } }, "Syncing 3 of 7…", null],
    [
      "long work",
      { phase: "syncing", progress: { done: 12, total: 340 } },
      "Syncing 12 of 340…",
      12 / 340,
    ],
    ["work of unknown size", { phase: "syncing" }, "Syncing…", null],
    [
      "offline",
      { phase: "offline", retryAt: now + 2 * 60_000 },
      "Offline — trying again in 2 minutes",
      null,
    ],
    [
      "offline, retry due",
      { phase: "offline", retryAt: now - 1 },
      "Offline — trying again now",
      null,
    ],
    ["offline, no retry known", { phase: "offline" }, "Offline — TAVO will try again", null],
    ["paused", { phase: "paused", paused: true }, "Paused", null],
    ["stopped", { enabled: false, phase: "off" }, "Sync is off", null],
    [
      "one item",
      { phase: "attention", attention: [conflict] },
      "1 item needs your attention",
      null,
    ],
    [
      "two items while paused",
      { phase: "paused", attention: [conflict, { ...conflict, id: "d" }] },
      "2 items need your attention",
      null,
    ],
  ])("%s", (_name, change, text, bar) => {
    expect(footerStatus(status(change), now)).toMatchObject({ text, bar });
  });

  it("says nothing for a Vault that never had sync", () => {
    expect(
      footerStatus(status({ configured: false, enabled: false, phase: "off" }), now),
    ).toBeNull();
    expect(footerStatus(null, now)).toBeNull();
  });
});
