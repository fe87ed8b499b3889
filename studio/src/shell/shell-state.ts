// The shell's layout state (rail destination, panels, focus, panes and their tabs), how it is
// read back from the `shell` preferences section and written to it. A stored state is taken only
// when every rule holds; one broken rule means it was not written by us and the default is used.

import {
  clamp,
  isRecord,
  readBoolean,
  readFiniteNumber,
  readNonEmptyString,
  readOneOf,
  type JsonRecord,
} from "./fields";

export const destinations = [
  "home",
  "editor",
  "canvas",
  "wisp",
  "quarry",
  "library",
  "history",
] as const;
export type Destination = (typeof destinations)[number];

export const leftPanelTabs = ["explorer", "context"] as const;
export type LeftPanelTab = (typeof leftPanelTabs)[number];

export const rightPanelFeatures = ["wisp", "toolbar", "history", "quarry", "sync"] as const;
export type RightPanelFeature = (typeof rightPanelFeatures)[number];

export const focusModes = ["normal", "writing", "total"] as const;
export type FocusMode = (typeof focusModes)[number];

/** Kinds whose tabs hold a document buffer; they are never reopened after a restart. */
export const documentKinds: readonly string[] = ["editor", "canvas"];

export interface TabEntry {
  readonly kind: string;
  readonly title: string;
  readonly resourceId?: string;
  readonly locator?: string;
  readonly draftFolder?: string;
}

/** A tab is its history; the entry under the cursor is what it shows. */
export interface Tab {
  readonly id: string;
  readonly history: readonly TabEntry[];
  readonly cursor: number;
}

export interface Pane {
  readonly id: string;
  readonly tabs: readonly Tab[];
  readonly activeTabId: string | null;
}

export interface ShellState {
  readonly activeDestination: Destination;
  readonly leftPanel: {
    readonly open: boolean;
    readonly width: number;
    readonly activeTab: LeftPanelTab;
  };
  readonly rightPanel: {
    readonly open: boolean;
    readonly width: number;
    readonly feature: RightPanelFeature;
  };
  readonly focusMode: FocusMode;
  readonly mainLayoutExpanded: boolean;
  readonly studioOpen: boolean;
  readonly panes: readonly Pane[];
  readonly activePaneId: string;
  readonly recentTabIds: readonly string[];
}

export const shellSectionName = "shell";
export const shellSectionVersion = 2;
export const maxPanes = 4;
export const maxHistory = 25;

export const restoredWidthRange = {
  left: { min: 220, max: 460 },
  right: { min: 300, max: 560 },
} as const;

export const homeTitle = "Daridoz";

export function defaultPanes(): Pane[] {
  const entry: TabEntry = { kind: "daridoz", title: homeTitle };
  return [
    {
      id: "main",
      tabs: [{ id: "tab-initial", history: [entry], cursor: 0 }],
      activeTabId: "tab-initial",
    },
  ];
}

export function defaultShellState(): ShellState {
  return {
    activeDestination: "home",
    leftPanel: { open: true, width: 240, activeTab: "explorer" },
    rightPanel: { open: true, width: 300, feature: "wisp" },
    focusMode: "normal",
    mainLayoutExpanded: false,
    studioOpen: true,
    panes: defaultPanes(),
    activePaneId: "main",
    recentTabIds: [],
  };
}

export function currentEntry(tab: Tab): TabEntry {
  // The cursor is kept inside the history by every operation; the fallback only guards types.
  return (
    tab.history[tab.cursor] ??
    tab.history[tab.history.length - 1] ?? { kind: "daridoz", title: homeTitle }
  );
}

export function isDocumentKind(kind: string): boolean {
  return documentKinds.includes(kind);
}

/**
 * The rail destination a tab kind belongs to. A file preview belongs with the Library it was
 * opened from; a kind this Studio does not know falls back to Home.
 */
export function destinationOfKind(kind: string): Destination {
  if (kind === "daridoz") return "home";
  if (kind === "canvas-home") return "canvas";
  if (kind === "resource") return "library";
  return readOneOf(kind, destinations) ?? "home";
}

export function allTabs(state: Pick<ShellState, "panes">): Tab[] {
  return state.panes.flatMap((pane) => pane.tabs);
}

export function findPane(state: Pick<ShellState, "panes">, paneId: string): Pane | undefined {
  return state.panes.find((pane) => pane.id === paneId);
}

export function activePane(state: ShellState): Pane | undefined {
  return findPane(state, state.activePaneId);
}

export function activeTab(state: ShellState): Tab | undefined {
  const pane = activePane(state);
  return pane?.tabs.find((tab) => tab.id === pane.activeTabId);
}

/** The destination shown for the active pane: its active tab's, or Home when it has none. */
export function derivedDestination(state: ShellState): Destination {
  const tab = activeTab(state);
  return tab === undefined ? "home" : destinationOfKind(currentEntry(tab).kind);
}

// ---------------------------------------------------------------------------------------------
// Reading a stored state. Each reader answers undefined on the first broken rule.

function parseEntry(value: unknown): TabEntry | undefined {
  if (!isRecord(value)) return undefined;
  const kind = readNonEmptyString(value["kind"]);
  const title = readNonEmptyString(value["title"]);
  if (kind === undefined || title === undefined) return undefined;
  const entry: { -readonly [K in keyof TabEntry]: TabEntry[K] } = { kind, title };
  if ("resourceId" in value) {
    if (typeof value["resourceId"] !== "string") return undefined;
    entry.resourceId = value["resourceId"];
  }
  if ("locator" in value) {
    const locator = readNonEmptyString(value["locator"]);
    if (locator === undefined) return undefined;
    entry.locator = locator;
  }
  if ("draftFolder" in value) {
    if (typeof value["draftFolder"] !== "string") return undefined;
    entry.draftFolder = value["draftFolder"];
  }
  return entry;
}

function parseTab(value: unknown): Tab | undefined {
  if (!isRecord(value)) return undefined;
  const id = readNonEmptyString(value["id"]);
  const own = parseEntry(value);
  if (id === undefined || own === undefined) return undefined;
  const hasHistory = "history" in value;
  const hasCursor = "cursor" in value;
  if (hasHistory !== hasCursor) return undefined;
  if (!hasHistory) return { id, history: [own], cursor: 0 };
  const rawHistory = value["history"];
  const cursor = value["cursor"];
  if (!Array.isArray(rawHistory) || rawHistory.length < 1 || rawHistory.length > maxHistory) {
    return undefined;
  }
  if (typeof cursor !== "number" || !Number.isInteger(cursor)) return undefined;
  if (cursor < 0 || cursor >= rawHistory.length) return undefined;
  const history: TabEntry[] = [];
  for (const raw of rawHistory) {
    const entry = parseEntry(raw);
    if (entry === undefined) return undefined;
    history.push(entry);
  }
  return { id, history, cursor };
}

function parsePane(value: unknown): Pane | undefined {
  if (!isRecord(value)) return undefined;
  const id = readNonEmptyString(value["id"]);
  const rawTabs = value["tabs"];
  const activeTabId = value["activeTabId"];
  if (id === undefined || !Array.isArray(rawTabs)) return undefined;
  if (activeTabId !== null && typeof activeTabId !== "string") return undefined;
  const tabs: Tab[] = [];
  for (const raw of rawTabs) {
    const tab = parseTab(raw);
    if (tab === undefined) return undefined;
    tabs.push(tab);
  }
  return { id, tabs, activeTabId };
}

function parsePanel<F extends string>(
  value: unknown,
  key: string,
  allowed: readonly F[],
): { open: boolean; width: number; choice: F } | undefined {
  if (!isRecord(value)) return undefined;
  const open = readBoolean(value["open"]);
  const width = readFiniteNumber(value["width"]);
  const choice = readOneOf(value[key], allowed);
  if (open === undefined || width === undefined || choice === undefined) return undefined;
  return { open, width, choice };
}

function parsePanes(value: JsonRecord): Pane[] | null | undefined {
  // A missing pane list is allowed (the default panes take its place); a present one must hold.
  if (!("panes" in value)) return null;
  const raw = value["panes"];
  if (!Array.isArray(raw) || raw.length < 1 || raw.length > maxPanes) return undefined;
  const panes: Pane[] = [];
  for (const item of raw) {
    const pane = parsePane(item);
    if (pane === undefined) return undefined;
    panes.push(pane);
  }
  const paneIds = new Set(panes.map((pane) => pane.id));
  if (paneIds.size !== panes.length) return undefined;
  const tabIds = panes.flatMap((pane) => pane.tabs.map((tab) => tab.id));
  if (new Set(tabIds).size !== tabIds.length) return undefined;
  return panes;
}

/** The stored state exactly as written, or null when any rule of the data model is broken. */
export function parseStoredShell(
  section: unknown,
): (ShellState & { panesMissing: boolean }) | null {
  if (!isRecord(section) || section["version"] !== shellSectionVersion) return null;
  const state = section["state"];
  if (!isRecord(state)) return null;
  const activeDestination = readOneOf(state["activeDestination"], destinations);
  const left = parsePanel(state["leftPanel"], "activeTab", leftPanelTabs);
  const right = parsePanel(state["rightPanel"], "feature", rightPanelFeatures);
  const focusMode = readOneOf(state["focusMode"], focusModes);
  const mainLayoutExpanded = readBoolean(state["mainLayoutExpanded"]);
  const studioOpen = readBoolean(state["studioOpen"]);
  const panes = parsePanes(state);
  const activePaneId = readNonEmptyString(state["activePaneId"]);
  const recent = state["recentTabIds"];
  if (
    activeDestination === undefined ||
    left === undefined ||
    right === undefined ||
    focusMode === undefined ||
    mainLayoutExpanded === undefined ||
    studioOpen === undefined ||
    panes === undefined ||
    activePaneId === undefined ||
    !Array.isArray(recent)
  ) {
    return null;
  }
  if (panes !== null && !panes.some((pane) => pane.id === activePaneId)) return null;
  const tabIds = new Set((panes ?? []).flatMap((pane) => pane.tabs.map((tab) => tab.id)));
  const recentTabIds: string[] = [];
  for (const id of recent) {
    if (typeof id !== "string" || !tabIds.has(id) || recentTabIds.includes(id)) return null;
    recentTabIds.push(id);
  }
  return {
    activeDestination,
    leftPanel: { open: left.open, width: left.width, activeTab: left.choice },
    rightPanel: { open: right.open, width: right.width, feature: right.choice },
    focusMode,
    mainLayoutExpanded,
    studioOpen,
    panes: panes ?? [],
    panesMissing: panes === null,
    activePaneId,
    recentTabIds,
  };
}

// ---------------------------------------------------------------------------------------------
// Restoring: accept, clamp, drop document tabs, normalise.

/** Hands out `tab-<n>` ids from one counter for the life of the window, skipping ids in use. */
export class TabIdCounter {
  private next = 1;

  take(inUse: ReadonlySet<string>): string {
    for (;;) {
      const id = `tab-${this.next}`;
      this.next += 1;
      if (!inUse.has(id)) return id;
    }
  }

  /** A number from the same counter, for resource ids of unsaved drafts. */
  takeNumber(): number {
    const value = this.next;
    this.next += 1;
    return value;
  }
}

/** Removes document entries from a tab's history, or drops the tab when it shows one. */
function withoutDocumentEntries(tab: Tab): Tab | undefined {
  if (isDocumentKind(currentEntry(tab).kind)) return undefined;
  return pruneHistory(tab, (entry) => !isDocumentKind(entry.kind));
}

/**
 * Keeps the history entries that pass `keep`; the cursor moves to the nearest kept entry at or
 * before it, or the first kept entry when none lies before. Undefined when nothing is kept.
 */
export function pruneHistory(tab: Tab, keep: (entry: TabEntry) => boolean): Tab | undefined {
  const history: TabEntry[] = [];
  let cursor = -1;
  tab.history.forEach((entry, index) => {
    if (!keep(entry)) return;
    history.push(entry);
    if (index <= tab.cursor) cursor = history.length - 1;
  });
  if (history.length === 0) return undefined;
  return { id: tab.id, history, cursor: Math.max(0, cursor) };
}

function newHomeTab(id: string): Tab {
  return { id, history: [{ kind: "daridoz", title: homeTitle }], cursor: 0 };
}

/** Fills what a stored or reshaped state may lack, so that every pane shows something. */
export function normaliseShellState(
  state: ShellState,
  counter: TabIdCounter,
  panesMissing = false,
): ShellState {
  const inUse = new Set(allTabs(state).map((tab) => tab.id));
  const sourcePanes = panesMissing || state.panes.length === 0 ? defaultPanes() : state.panes;
  const panes = sourcePanes.map((pane): Pane => {
    let tabs = pane.tabs.map(withDraftResourceIds);
    if (tabs.length === 0) {
      const id = counter.take(inUse);
      inUse.add(id);
      tabs = [newHomeTab(id)];
    }
    const activeExists = tabs.some((tab) => tab.id === pane.activeTabId);
    const activeTabId = activeExists ? pane.activeTabId : (tabs[tabs.length - 1]?.id ?? null);
    return { id: pane.id, tabs, activeTabId };
  });
  const activePaneId = panes.some((pane) => pane.id === state.activePaneId)
    ? state.activePaneId
    : (panes[0]?.id ?? "main");
  const tabIds = new Set(panes.flatMap((pane) => pane.tabs.map((tab) => tab.id)));
  const next: ShellState = {
    ...state,
    panes,
    activePaneId,
    recentTabIds: state.recentTabIds.filter((id) => tabIds.has(id)),
  };
  return { ...next, activeDestination: derivedDestination(next) };
}

function withDraftResourceIds(tab: Tab): Tab {
  let changed = false;
  const history = tab.history.map((entry, index) => {
    if (!isDocumentKind(entry.kind) || entry.resourceId !== undefined) return entry;
    changed = true;
    return { ...entry, resourceId: entry.locator ?? `draft-${tab.id}-${index}` };
  });
  return changed ? { ...tab, history } : tab;
}

export function restoreShellState(section: unknown, counter: TabIdCounter): ShellState {
  const stored = parseStoredShell(section);
  if (stored === null) return normaliseShellState(defaultShellState(), counter);
  const { panesMissing, ...accepted } = stored;
  const panes = accepted.panes.map((pane): Pane => {
    const tabs = pane.tabs.flatMap((tab) => withoutDocumentEntries(tab) ?? []);
    const activeKept = tabs.some((tab) => tab.id === pane.activeTabId);
    return { id: pane.id, tabs, activeTabId: activeKept ? pane.activeTabId : null };
  });
  const restored: ShellState = {
    ...accepted,
    leftPanel: {
      ...accepted.leftPanel,
      width: clamp(
        accepted.leftPanel.width,
        restoredWidthRange.left.min,
        restoredWidthRange.left.max,
      ),
    },
    rightPanel: {
      ...accepted.rightPanel,
      width: clamp(
        accepted.rightPanel.width,
        restoredWidthRange.right.min,
        restoredWidthRange.right.max,
      ),
    },
    panes,
    // Ids of dropped tabs may be handed out again to new tabs below; forget them first.
    recentTabIds: accepted.recentTabIds.filter((id) =>
      panes.some((pane) => pane.tabs.some((tab) => tab.id === id)),
    ),
  };
  return normaliseShellState(restored, counter, panesMissing);
}

// ---------------------------------------------------------------------------------------------
// Writing.

function serialiseEntry(entry: TabEntry): Record<string, unknown> {
  const out: Record<string, unknown> = { kind: entry.kind, title: entry.title };
  if (entry.resourceId !== undefined) out["resourceId"] = entry.resourceId;
  if (entry.locator !== undefined) out["locator"] = entry.locator;
  if (entry.draftFolder !== undefined) out["draftFolder"] = entry.draftFolder;
  return out;
}

export function serialiseShellState(state: ShellState): Record<string, unknown> {
  return {
    version: shellSectionVersion,
    state: {
      activeDestination: state.activeDestination,
      leftPanel: { ...state.leftPanel },
      rightPanel: { ...state.rightPanel },
      focusMode: state.focusMode,
      mainLayoutExpanded: state.mainLayoutExpanded,
      studioOpen: state.studioOpen,
      panes: state.panes.map((pane) => ({
        id: pane.id,
        tabs: pane.tabs.map((tab) => ({
          id: tab.id,
          ...serialiseEntry(currentEntry(tab)),
          history: tab.history.map(serialiseEntry),
          cursor: tab.cursor,
        })),
        activeTabId: pane.activeTabId,
      })),
      activePaneId: state.activePaneId,
      recentTabIds: [...state.recentTabIds],
    },
  };
}
