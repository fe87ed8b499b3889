import { describe, expect, it } from "vitest";
import {
  currentEntry,
  defaultShellState,
  parseStoredShell,
  restoreShellState,
  serialiseShellState,
  TabIdCounter,
  type ShellState,
} from "./shell-state";

/** A valid stored `shell` section in the form this Studio writes, before any change. */
function storedState(): Record<string, any> {
  return JSON.parse(
    JSON.stringify({
      version: 2,
      state: {
        activeDestination: "library",
        leftPanel: { open: true, width: 300, activeTab: "context" },
        rightPanel: { open: false, width: 320, feature: "history" },
        focusMode: "writing",
        mainLayoutExpanded: true,
        studioOpen: true,
        panes: [
          {
            id: "main",
            tabs: [
              { id: "tab-1", kind: "daridoz", title: "Daridoz" },
              {
                id: "tab-2",
                kind: "library",
                title: "Library",
                history: [
                  { kind: "daridoz", title: "Daridoz" },
                  {
                    kind: "editor",
                    title: "Notes",
                    locator: "v1:notes.md",
                    resourceId: "v1:notes.md",
                  },
                  { kind: "library", title: "Library" },
                ],
                cursor: 2,
              },
            ],
            activeTabId: "tab-2",
          },
        ],
        activePaneId: "main",
        recentTabIds: ["tab-1", "tab-2"],
      },
    }),
  );
}

function restore(section: unknown): ShellState {
  return restoreShellState(section, new TabIdCounter());
}

describe("accepting a stored shell state", () => {
  it("accepts the state this Studio writes and keeps its layout", () => {
    const state = restore(storedState());
    expect(state.leftPanel).toEqual({ open: true, width: 300, activeTab: "context" });
    expect(state.rightPanel).toEqual({ open: false, width: 320, feature: "history" });
    expect(state.focusMode).toBe("writing");
    expect(state.mainLayoutExpanded).toBe(true);
    expect(state.activeDestination).toBe("library");
  });

  it("round-trips through its own serialised form", () => {
    const state = restore(storedState());
    expect(restore(serialiseShellState(state))).toEqual(state);
  });

  type Breaker = (s: Record<string, any>) => void;
  const violations: [string, Breaker][] = [
    ["a width given as text", (s) => (s.state.leftPanel.width = "300")],
    ["version 1", (s) => (s.version = 1)],
    ["an unknown destination", (s) => (s.state.activeDestination = "settings")],
    ["an empty destination", (s) => (s.state.activeDestination = "")],
    ["an unknown left panel tab", (s) => (s.state.leftPanel.activeTab = "files")],
    ["an unknown right panel feature", (s) => (s.state.rightPanel.feature = "chat")],
    ["a non-finite width", (s) => (s.state.rightPanel.width = null)],
    ["open as text", (s) => (s.state.rightPanel.open = "true")],
    ["an unknown focus mode", (s) => (s.state.focusMode = "zen")],
    ["studioOpen missing", (s) => delete s.state.studioOpen],
    ["no panes in the list", (s) => (s.state.panes = [])],
    [
      "five panes",
      (s) => {
        s.state.panes = [1, 2, 3, 4, 5].map((n) => ({ id: `p${n}`, tabs: [], activeTabId: null }));
        s.state.activePaneId = "p1";
        s.state.recentTabIds = [];
      },
    ],
    [
      "two panes with one id",
      (s) => s.state.panes.push({ id: "main", tabs: [], activeTabId: null }),
    ],
    ["a tab id used twice", (s) => (s.state.panes[0].tabs[1].id = "tab-1")],
    ["an empty tab title", (s) => (s.state.panes[0].tabs[0].title = "")],
    ["an empty locator", (s) => (s.state.panes[0].tabs[0].locator = "")],
    ["a numeric resource id", (s) => (s.state.panes[0].tabs[0].resourceId = 4)],
    ["history without cursor", (s) => delete s.state.panes[0].tabs[1].cursor],
    ["cursor without history", (s) => (s.state.panes[0].tabs[0].cursor = 0)],
    ["a cursor past the history", (s) => (s.state.panes[0].tabs[1].cursor = 3)],
    ["a fractional cursor", (s) => (s.state.panes[0].tabs[1].cursor = 1.5)],
    [
      "an empty history",
      (s) => {
        s.state.panes[0].tabs[1].history = [];
        s.state.panes[0].tabs[1].cursor = 0;
      },
    ],
    [
      "a history of 26 entries",
      (s) => {
        s.state.panes[0].tabs[1].history = Array.from({ length: 26 }, () => ({
          kind: "library",
          title: "Library",
        }));
      },
    ],
    ["a history entry without kind", (s) => delete s.state.panes[0].tabs[1].history[0].kind],
    ["an active tab id that is a number", (s) => (s.state.panes[0].activeTabId = 2)],
    ["an active pane that does not exist", (s) => (s.state.activePaneId = "side")],
    ["a recent tab that does not exist", (s) => s.state.recentTabIds.push("tab-9")],
    ["a recent tab listed twice", (s) => s.state.recentTabIds.push("tab-1")],
    ["recent tabs missing", (s) => delete s.state.recentTabIds],
  ];

  it.each(violations)("discards the whole state for %s", (_name, breakIt) => {
    const section = storedState();
    breakIt(section);
    expect(parseStoredShell(section)).toBeNull();
    expect(restore(section)).toEqual(restore(undefined));
  });

  it("falls back to the default state described for a fresh window", () => {
    const state = restore(undefined);
    expect(state).toEqual(defaultShellState());
    expect(state.panes[0]?.tabs[0]).toEqual({
      id: "tab-initial",
      history: [{ kind: "daridoz", title: "Daridoz" }],
      cursor: 0,
    });
  });
});

describe("restoring a stored shell state", () => {
  it.each([
    ["left", 900, 460],
    ["left", 100, 220],
    ["left", 300, 300],
    ["right", 900, 560],
    ["right", 0, 300],
  ] as const)("clamps a %s panel width of %i to %i", (side, width, expected) => {
    const section = storedState();
    section.state[side === "left" ? "leftPanel" : "rightPanel"].width = width;
    const state = restore(section);
    expect(side === "left" ? state.leftPanel.width : state.rightPanel.width).toBe(expected);
  });

  it("drops tabs showing documents and removes document entries from other histories", () => {
    const section = storedState();
    section.state.panes[0].tabs.push({
      id: "tab-3",
      kind: "canvas",
      title: "Board",
      locator: "v1:board.canvas",
    });
    section.state.recentTabIds.push("tab-3");
    const state = restore(section);
    const tabs = state.panes[0]?.tabs ?? [];
    expect(tabs.map((tab) => tab.id)).toEqual(["tab-1", "tab-2"]);
    expect(tabs[1]?.history.map((entry) => entry.kind)).toEqual(["daridoz", "library"]);
    expect(tabs[1]?.cursor).toBe(1);
    expect(state.recentTabIds).toEqual(["tab-1", "tab-2"]);
  });

  it("moves the cursor to the nearest kept entry at or before it", () => {
    const section = storedState();
    const tab = section.state.panes[0].tabs[1];
    tab.history = [
      { kind: "library", title: "Library" },
      { kind: "editor", title: "A", locator: "v:a.md" },
      { kind: "history", title: "History" },
      { kind: "editor", title: "B", locator: "v:b.md" },
      { kind: "wisp", title: "Wisp" },
    ];
    tab.cursor = 2;
    tab.kind = "history";
    tab.title = "History";
    const restored = restore(section).panes[0]?.tabs[1];
    expect(restored?.history.map((e) => e.kind)).toEqual(["library", "history", "wisp"]);
    expect(restored && currentEntry(restored).kind).toBe("history");
  });

  it("picks another tab and its destination when the active tab showed a document", () => {
    const section = storedState();
    section.state.panes[0].tabs.push({
      id: "tab-3",
      kind: "editor",
      title: "Notes",
      locator: "v:n.md",
    });
    section.state.panes[0].activeTabId = "tab-3";
    section.state.activeDestination = "editor";
    const state = restore(section);
    expect(state.panes[0]?.activeTabId).toBe("tab-2");
    expect(state.activeDestination).toBe("library");
  });

  it("gives a pane left without tabs a Home tab with a fresh id, and the destination home", () => {
    const section = storedState();
    section.state.panes[0].tabs = [
      { id: "tab-1", kind: "editor", title: "Notes", locator: "v:n.md" },
    ];
    section.state.panes[0].activeTabId = "tab-1";
    section.state.recentTabIds = ["tab-1"];
    const state = restore(section);
    expect(state.panes[0]?.tabs).toEqual([
      { id: "tab-1", history: [{ kind: "daridoz", title: "Daridoz" }], cursor: 0 },
    ]);
    expect(state.panes[0]?.activeTabId).toBe("tab-1");
    expect(state.activeDestination).toBe("home");
    expect(state.recentTabIds).toEqual([]);
  });

  it("takes the default panes when the stored pane list is missing", () => {
    const section = storedState();
    delete section.state.panes;
    section.state.recentTabIds = [];
    const state = restore(section);
    expect(state.panes).toEqual(defaultShellState().panes);
    expect(state.activePaneId).toBe("main");
    expect(state.leftPanel.activeTab).toBe("context");
  });

  it("makes the last tab active when the active tab id names no tab", () => {
    const section = storedState();
    section.state.panes[0].activeTabId = "tab-7";
    expect(restore(section).panes[0]?.activeTabId).toBe("tab-2");
  });

  it("derives the destination from the active tab rather than trusting the stored one", () => {
    const section = storedState();
    section.state.activeDestination = "wisp";
    expect(restore(section).activeDestination).toBe("library");
  });
});

describe("tab ids", () => {
  it("counts from 1 and skips ids in use", () => {
    const counter = new TabIdCounter();
    expect(counter.take(new Set(["tab-1", "tab-2"]))).toBe("tab-3");
    expect(counter.take(new Set())).toBe("tab-4");
  });
});
