import { describe, expect, it } from "vitest";
import {
  createImmediateConsent,
  type ConsentAllRequest,
  type ConsentCoordinator,
  type ConsentRequest,
} from "./consent";
import { MemoryStorage, Preferences } from "./preferences";
import { currentEntry, parseStoredShell } from "./shell-state";
import { ShellStore } from "./shell-store";

/** A coordinator whose answers the test gives by hand, as a writer would. */
class ScriptedConsent implements ConsentCoordinator {
  pending: ConsentRequest[] = [];
  pendingAll: ConsentAllRequest[] = [];
  released = 0;
  request(request: ConsentRequest): void {
    this.pending.push(request);
  }
  requestAll(request: ConsentAllRequest): void {
    this.pendingAll.push(request);
  }
  release(): void {
    this.released += 1;
  }
  agree(): void {
    const request = this.pending.shift();
    if (request?.stillPresent()) request.commit();
  }
}

function setup(consent: ConsentCoordinator = createImmediateConsent()) {
  const preferences = new Preferences(new MemoryStorage());
  const inert: boolean[] = [];
  const store = new ShellStore({ preferences, consent, setDocumentsInert: (v) => inert.push(v) });
  return { store, preferences, inert };
}

const docTarget = (path: string) => ({ kind: "editor", title: path, locator: `v1:${path}` });

describe("the shell store", () => {
  it("writes the state back after every change in a form that restores", () => {
    const { store, preferences } = setup();
    store.openDestination("library");
    store.setPanelWidth("left", 333);
    const stored = parseStoredShell(preferences.readSection("shell"));
    expect(stored?.leftPanel.width).toBe(333);
    expect(stored?.activeDestination).toBe("library");
  });

  it("never stores that Settings is open", () => {
    const { store, preferences } = setup();
    store.openSettings();
    expect(store.getSnapshot().settingsOpen).toBe(true);
    expect(JSON.stringify(preferences.readSection("shell"))).not.toContain("settings");
    expect(
      new ShellStore({ preferences, consent: createImmediateConsent() }).getSnapshot().settingsOpen,
    ).toBe(false);
  });

  it("closes a tab holding a document only after consent", () => {
    const consent = new ScriptedConsent();
    const { store } = setup(consent);
    store.openTab(docTarget("a.md"));
    const tabId = store.state.panes[0]!.activeTabId!;
    store.closeTab(tabId);
    expect(store.hasTab(tabId)).toBe(true);
    expect(consent.pending.map((r) => [r.key, r.title])).toEqual([["v1:a.md", "a.md"]]);
    consent.agree();
    expect(store.hasTab(tabId)).toBe(false);
  });

  it("asks no consent when another tab still shows the document", () => {
    const consent = new ScriptedConsent();
    const { store } = setup(consent);
    store.openTab(docTarget("a.md"));
    store.openTab(docTarget("a.md"));
    const tabId = store.state.panes[0]!.activeTabId!;
    store.closeTab(tabId);
    expect(consent.pending).toEqual([]);
    expect(store.hasTab(tabId)).toBe(false);
  });

  it("does not navigate away from a document when consent is refused", () => {
    const consent = new ScriptedConsent();
    const { store } = setup(consent);
    store.openTab(docTarget("a.md"));
    store.navigate(docTarget("b.md"));
    store.navigate({ kind: "library", title: "Library" });
    expect(consent.pending).toEqual([]); // a.md and b.md stay in the tab's history
    const before = store.state;
    store.closeTab(store.state.panes[0]!.activeTabId!);
    expect(consent.pending.map((r) => r.key)).toEqual(["v1:a.md"]);
    consent.pending = []; // the writer keeps editing: nothing commits
    expect(store.state).toBe(before);
  });

  it("numbers new tabs from one counter without gaps", () => {
    const { store } = setup();
    store.openTab({ kind: "library", title: "Library" });
    store.openTab({ kind: "wisp", title: "Wisp" });
    expect(store.state.panes[0]?.tabs.map((t) => t.id)).toEqual(["tab-initial", "tab-1", "tab-2"]);
  });

  it("returns from Total Focus to the mode before it", () => {
    const { store } = setup();
    store.setFocusMode("writing");
    store.toggleTotalFocus();
    expect(store.state.focusMode).toBe("total");
    store.exitTotalFocus();
    expect(store.state.focusMode).toBe("writing");
  });

  it("opens destinations in a new tab on request and unfolds a folded Studio first", () => {
    const { store } = setup();
    let unfolded = 0;
    store.setUnfoldHandler(() => unfolded++);
    store.setStudioOpen(false);
    store.openDestination("history", true);
    expect(unfolded).toBe(1);
    expect(store.state.panes[0]?.tabs).toHaveLength(2);
    expect(store.state.activeDestination).toBe("history");
  });
});

describe("Vault-wide actions", () => {
  it("runs the action with documents inert and closes document tabs when it succeeds", async () => {
    const { store, inert } = setup();
    store.openTab(docTarget("a.md"));
    const ran = await store.runVaultWide("Open Vault", async () => true, { closesDocuments: true });
    expect(ran).toBe(true);
    expect(inert).toEqual([true, false]);
    expect(store.state.panes[0]?.tabs.map((t) => currentEntry(t).kind)).toEqual(["daridoz"]);
  });

  it.each([
    ["the action fails", async () => false],
    ["the action throws", async () => Promise.reject(new Error("broken"))],
  ])("keeps document tabs when %s", async (_case, action) => {
    const { store, inert } = setup();
    store.openTab(docTarget("a.md"));
    expect(await store.runVaultWide("Open Vault", action, { closesDocuments: true })).toBe(false);
    expect(store.state.panes[0]?.tabs).toHaveLength(2);
    expect(inert).toEqual([true, false]);
  });

  it("skips the action when the open documents changed while consent was asked", async () => {
    const consent = new ScriptedConsent();
    const { store } = setup(consent);
    let ran = false;
    const result = store.runVaultWide("Close Vault", async () => (ran = true));
    store.openTab(docTarget("late.md"));
    consent.pendingAll[0]?.commit();
    expect(await result).toBe(false);
    expect(ran).toBe(false);
    expect(consent.released).toBe(1);
  });

  it("resolves false when the writer cancels", async () => {
    const consent = new ScriptedConsent();
    const { store } = setup(consent);
    const result = store.runVaultWide("Close Vault", async () => true);
    expect(consent.pendingAll[0]?.title).toBe("Close Vault");
    consent.pendingAll[0]?.cancelled?.();
    expect(await result).toBe(false);
  });
});

describe("following the active document", () => {
  it("reports each newly active tab that shows a locator, once", async () => {
    const { followActiveLocator } = await import("./shell-store");
    const { store } = setup();
    const seen: string[] = [];
    followActiveLocator(store, (locator, title) => seen.push(`${locator} ${title}`));
    store.openTab(docTarget("a.md"));
    store.setPanelWidth("left", 300);
    store.openTab({ kind: "library", title: "Library" });
    const first = store.state.panes[0]!.tabs[1]!.id;
    store.activateTab("main", first);
    expect(seen).toEqual(["v1:a.md a.md", "v1:a.md a.md"]);
  });
});
