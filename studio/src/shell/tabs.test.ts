import { describe, expect, it } from "vitest";
import {
  currentEntry,
  defaultShellState,
  TabIdCounter,
  type Pane,
  type ShellState,
  type Tab,
  type TabEntry,
} from "./shell-state";
import {
  activateTab,
  closeDocumentTabs,
  closeTab,
  closeTabsByLocatorPrefix,
  goBack,
  goForward,
  navigate,
  openDocumentKeys,
  promoteDraftTab,
  releasedDocuments,
  reorderTab,
  retargetTabs,
} from "./tabs";

const home: TabEntry = { kind: "daridoz", title: "Daridoz" };
const doc = (path: string): TabEntry => ({
  kind: "editor",
  title: path,
  locator: `v1:${path}`,
  resourceId: `v1:${path}`,
});

function tab(id: string, ...history: TabEntry[]): Tab {
  return { id, history, cursor: history.length - 1 };
}

function stateWith(tabs: Tab[], activeTabId: string | null, recent: string[] = []): ShellState {
  const pane: Pane = { id: "main", tabs, activeTabId };
  return { ...defaultShellState(), panes: [pane], recentTabIds: recent };
}

function mainTabs(state: ShellState): readonly Tab[] {
  return state.panes[0]?.tabs ?? [];
}

describe("navigating", () => {
  it("pushes an entry on the active tab and derives the destination", () => {
    const state = navigate(
      defaultShellState(),
      { kind: "library", title: "Library" },
      "current",
      new TabIdCounter(),
    );
    const t = mainTabs(state)[0]!;
    expect(t.history.map((e) => e.kind)).toEqual(["daridoz", "library"]);
    expect(t.cursor).toBe(1);
    expect(state.activeDestination).toBe("library");
  });

  it("does nothing when the active tab already shows the target", () => {
    const state = defaultShellState();
    expect(
      navigate(state, { kind: "daridoz", title: "Daridoz" }, "current", new TabIdCounter()),
    ).toBe(state);
  });

  it("opens a new tab in new-tab mode, activates it and records it as recent", () => {
    const state = navigate(
      defaultShellState(),
      { kind: "wisp", title: "Wisp" },
      "new-tab",
      new TabIdCounter(),
    );
    expect(mainTabs(state).map((t) => t.id)).toEqual(["tab-initial", "tab-1"]);
    expect(state.panes[0]?.activeTabId).toBe("tab-1");
    expect(state.recentTabIds).toEqual(["tab-1"]);
    expect(state.activeDestination).toBe("wisp");
  });

  it("opens a new tab when the active pane has no active tab", () => {
    const state = navigate(
      stateWith([], null),
      { kind: "history", title: "History" },
      "current",
      new TabIdCounter(),
    );
    expect(mainTabs(state)).toHaveLength(1);
    expect(state.panes[0]?.activeTabId).toBe("tab-1");
  });

  it("drops forward entries when navigating from the middle of the history", () => {
    let state = stateWith(
      [
        {
          id: "t",
          history: [home, { kind: "library", title: "Library" }, { kind: "wisp", title: "Wisp" }],
          cursor: 0,
        },
      ],
      "t",
    );
    state = navigate(state, { kind: "history", title: "History" }, "current", new TabIdCounter());
    expect(mainTabs(state)[0]?.history.map((e) => e.kind)).toEqual(["daridoz", "history"]);
  });

  it("drops the oldest entry on the 26th navigation", () => {
    const counter = new TabIdCounter();
    let state = defaultShellState();
    for (let n = 1; n <= 25; n += 1) {
      state = navigate(state, { kind: "library", title: `Library ${n}` }, "current", counter);
    }
    const t = mainTabs(state)[0]!;
    expect(t.history).toHaveLength(25);
    expect(t.history[0]?.title).toBe("Library 1");
    expect(currentEntry(t).title).toBe("Library 25");
    expect(t.cursor).toBe(24);
  });

  it.each([
    [
      "the resource id of an entry with the same locator anywhere",
      { locator: "v1:a.md" },
      "shared-key",
    ],
    ["its own resource id for a new locator", { locator: "v1:b.md", resourceId: "own" }, "own"],
    ["its locator when it has no resource id", { locator: "v1:c.md" }, "v1:c.md"],
    ["a draft id from the tab counter without a locator", {}, "draft-1"],
  ])("gives a document target %s", (_case, extra, expected) => {
    const other = tab("t-other", {
      kind: "editor",
      title: "A",
      locator: "v1:a.md",
      resourceId: "shared-key",
    });
    const state = stateWith([tab("t", home), other], "t");
    const next = navigate(
      state,
      { kind: "editor", title: "X", ...extra },
      "current",
      new TabIdCounter(),
    );
    expect(currentEntry(mainTabs(next)[0]!).resourceId).toBe(expected);
  });
});

describe("back and forward", () => {
  const state = stateWith(
    [{ id: "t", history: [home, { kind: "library", title: "Library" }], cursor: 1 }],
    "t",
  );

  it("moves the cursor one step and derives the destination", () => {
    const back = goBack(state, "main", "t");
    expect(mainTabs(back)[0]?.cursor).toBe(0);
    expect(back.activeDestination).toBe("home");
    expect(mainTabs(goForward(back, "main", "t"))[0]?.cursor).toBe(1);
  });

  it("stops at either end", () => {
    expect(goForward(state, "main", "t")).toBe(state);
    const back = goBack(state, "main", "t");
    expect(goBack(back, "main", "t")).toBe(back);
  });
});

describe("closing tabs", () => {
  const lib = { kind: "library", title: "Library" };
  const three = () =>
    stateWith([tab("a", home), tab("b", lib), tab("c", home)], "b", ["c", "a", "b"]);

  it("activates the most recently activated tab still in the pane", () => {
    expect(closeTab(three(), "b").panes[0]?.activeTabId).toBe("a");
  });

  it("activates the last tab when no remaining tab was activated before", () => {
    const state = stateWith([tab("a", home), tab("b", lib), tab("c", home)], "b", ["b"]);
    expect(closeTab(state, "b").panes[0]?.activeTabId).toBe("c");
  });

  it("keeps the active tab when another one closes", () => {
    const state = closeTab(three(), "c");
    expect(state.panes[0]?.activeTabId).toBe("b");
    expect(state.recentTabIds).toEqual(["a", "b"]);
  });

  it("shows Home when the pane's last tab closes", () => {
    const state = closeTab(stateWith([tab("a", lib)], "a", ["a"]), "a");
    expect(mainTabs(state)).toEqual([]);
    expect(state.panes[0]?.activeTabId).toBeNull();
    expect(state.activeDestination).toBe("home");
  });

  it("reports the documents a close would leave without any tab", () => {
    const state = stateWith([tab("a", doc("x.md")), tab("b", home, doc("y.md"), lib)], "a");
    expect(releasedDocuments(state, closeTab(state, "a"))).toEqual([
      { resourceId: "v1:x.md", title: "x.md" },
    ]);
    expect(releasedDocuments(state, closeTab(state, "b"))).toEqual([
      { resourceId: "v1:y.md", title: "y.md" },
    ]);
  });
});

describe("reordering", () => {
  const state = stateWith([tab("a", home), tab("b", home), tab("c", home)], "a");
  it.each([
    [0, ["c", "a", "b"]],
    [1, ["a", "c", "b"]],
    [-5, ["c", "a", "b"]],
    [99, ["a", "b", "c"]],
  ])("moves a tab to index %i, clamped into the pane", (index, order) => {
    expect(mainTabs(reorderTab(state, "main", "c", index)).map((t) => t.id)).toEqual(order);
  });
});

describe("locator prefixes", () => {
  const state = () =>
    stateWith(
      [
        tab("a", doc("notes/a.md")),
        tab("b", home, doc("notes/deep/b.md"), { kind: "library", title: "Library" }),
        tab("c", doc("notes-other.md")),
        tab("d", doc("notes.md")),
      ],
      "a",
      ["d", "a"],
    );

  it("closes tabs of a folder and below, and prunes matching history entries", () => {
    const next = closeTabsByLocatorPrefix(state(), "v1:notes");
    expect(mainTabs(next).map((t) => t.id)).toEqual(["b", "c", "d"]);
    expect(mainTabs(next)[0]?.history.map((e) => e.kind)).toEqual(["daridoz", "library"]);
    expect(next.panes[0]?.activeTabId).toBe("d");
  });

  it("retargets tabs after a folder rename and renames the exact match", () => {
    const next = retargetTabs(state(), "v1:notes", "v1:journal", "journal");
    const locators = mainTabs(next).flatMap((t) => t.history.map((e) => e.locator).filter(Boolean));
    expect(locators).toEqual([
      "v1:journal/a.md",
      "v1:journal/deep/b.md",
      "v1:notes-other.md",
      "v1:notes.md",
    ]);
    expect(currentEntry(mainTabs(next)[0]!).title).toBe("notes/a.md");
  });

  it("replaces the title of the document that was renamed itself", () => {
    const next = retargetTabs(state(), "v1:notes.md", "v1:ideas.md", "ideas");
    expect(currentEntry(mainTabs(next)[3]!)).toMatchObject({
      locator: "v1:ideas.md",
      title: "ideas",
    });
  });
});

describe("documents across tabs", () => {
  it("lists open documents and closes all document tabs for another Vault", () => {
    const state = stateWith(
      [tab("a", doc("x.md")), tab("b", doc("y.md"), { kind: "library", title: "Library" })],
      "a",
      ["b", "a"],
    );
    expect(openDocumentKeys(state)).toEqual(["v1:x.md"]);
    const next = closeDocumentTabs(state);
    expect(mainTabs(next).map((t) => t.id)).toEqual(["b"]);
    expect(mainTabs(next)[0]?.history).toEqual([{ kind: "library", title: "Library" }]);
    expect(next.panes[0]?.activeTabId).toBe("b");
  });

  it("turns a draft tab into a stored document and keeps its buffer key", () => {
    const draft: TabEntry = {
      kind: "editor",
      title: "Untitled",
      resourceId: "draft-3",
      draftFolder: "notes",
    };
    const next = promoteDraftTab(
      stateWith([tab("a", draft)], "a"),
      "a",
      "v1:notes/Plan.md",
      "Plan",
    );
    expect(currentEntry(mainTabs(next)[0]!)).toEqual({
      kind: "editor",
      title: "Plan",
      resourceId: "draft-3",
      locator: "v1:notes/Plan.md",
    });
  });

  it("activating a tab records it as most recent and follows its pane", () => {
    const state = stateWith([tab("a", home), tab("b", { kind: "wisp", title: "Wisp" })], "a", [
      "b",
      "a",
    ]);
    const next = activateTab(state, "main", "b");
    expect(next.recentTabIds).toEqual(["a", "b"]);
    expect(next.activeDestination).toBe("wisp");
  });
});
