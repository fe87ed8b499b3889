import { describe, expect, it } from "vitest";
import { createImmediateConsent } from "../shell/consent";
import { MemoryStorage, Preferences } from "../shell/preferences";
import { activeTab, allTabs, currentEntry } from "../shell/shell-state";
import { ShellStore } from "../shell/shell-store";
import { toLibraryEntry } from "./library-entries";
import { openEntry, tabTarget, wantsNewTab } from "./open-entry";
import { scanEntry } from "./test-scans";

const entry = (item: string) => toLibraryEntry("v1", scanEntry(item));
const shellStore = () =>
  new ShellStore({
    preferences: new Preferences(new MemoryStorage()),
    consent: createImmediateConsent(),
  });
const shown = (shell: ShellStore) => allTabs(shell.state).map((t) => currentEntry(t).title);

describe("the tab an entry opens in", () => {
  it.each([
    ["Notes/Plan.md", { kind: "editor", title: "Plan", locator: "v1:Notes/Plan.md" }],
    ["Board.canvas", { kind: "canvas", title: "Board", locator: "v1:Board.canvas" }],
    ["photo.png", { kind: "resource", title: "photo.png", locator: "v1:photo.png" }],
    ["paper.pdf", { kind: "resource", title: "paper.pdf", locator: "v1:paper.pdf" }],
    ["data.csv", { kind: "resource", title: "data.csv", locator: "v1:data.csv" }],
    ["Notes/", null],
    ["away.link", null],
  ])("%s", (item, target) => {
    expect(tabTarget(entry(item))).toEqual(target);
  });
});

describe("opening an entry", () => {
  it("from a page replaces the current tab's page, or opens a new tab with the modifier", () => {
    const shell = shellStore();
    openEntry(shell, entry("a.md"), "current");
    expect(shown(shell)).toEqual(["a"]);
    openEntry(shell, entry("b.md"), "new-tab");
    expect(shown(shell)).toEqual(["a", "b"]);
  });

  it("from the explorer brings the tab already showing it forward, else opens its own", () => {
    const shell = shellStore();
    openEntry(shell, entry("a.md"), "own-tab");
    openEntry(shell, entry("b.png"), "own-tab");
    expect(shown(shell)).toEqual(["Daridoz", "a", "b.png"]);
    openEntry(shell, entry("a.md"), "own-tab");
    expect(shown(shell)).toEqual(["Daridoz", "a", "b.png"]);
    expect(currentEntry(activeTab(shell.state)!).locator).toBe("v1:a.md");
  });

  it("does nothing for a folder or a link", () => {
    const shell = shellStore();
    expect([
      openEntry(shell, entry("Notes/"), "own-tab"),
      openEntry(shell, entry("x.link"), "current"),
    ]).toEqual([false, false]);
    expect(shown(shell)).toEqual(["Daridoz"]);
  });

  it.each([
    [{ ctrlKey: true, metaKey: false, button: 0 }, true],
    [{ ctrlKey: false, metaKey: true, button: 0 }, true],
    [{ ctrlKey: false, metaKey: false, button: 1 }, true],
    [{ ctrlKey: false, metaKey: false, button: 0 }, false],
  ])("%j asks for a new tab: %s", (event, expected) => {
    expect(wantsNewTab(event)).toBe(expected);
  });
});
