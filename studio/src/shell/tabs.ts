// Tabs and their navigation history, as pure functions over the shell state. The store decides
// when a change may happen (consent for documents that would be left without a tab); these
// functions only say what the state becomes.

import {
  allTabs,
  currentEntry,
  derivedDestination,
  findPane,
  homeTitle,
  isDocumentKind,
  maxHistory,
  maxPanes,
  pruneHistory,
  type Pane,
  type ShellState,
  type Tab,
  type TabEntry,
  type TabIdCounter,
} from "./shell-state";

export interface NavigationTarget {
  readonly kind: string;
  readonly title: string;
  readonly locator?: string;
  readonly draftFolder?: string;
  readonly resourceId?: string;
}

export type NavigationMode = "current" | "new-tab";

function withDestination(state: ShellState): ShellState {
  return { ...state, activeDestination: derivedDestination(state) };
}

function replacePane(state: ShellState, pane: Pane): ShellState {
  return { ...state, panes: state.panes.map((p) => (p.id === pane.id ? pane : p)) };
}

function touchRecent(recent: readonly string[], tabId: string): string[] {
  return [...recent.filter((id) => id !== tabId), tabId];
}

function sameEntry(a: TabEntry, b: TabEntry): boolean {
  return (
    a.kind === b.kind &&
    a.locator === b.locator &&
    a.title === b.title &&
    a.draftFolder === b.draftFolder
  );
}

function entryOf(target: NavigationTarget, resourceId: string | undefined): TabEntry {
  const entry: { -readonly [K in keyof TabEntry]: TabEntry[K] } = {
    kind: target.kind,
    title: target.title,
  };
  if (resourceId !== undefined) entry.resourceId = resourceId;
  if (target.locator !== undefined) entry.locator = target.locator;
  if (target.draftFolder !== undefined) entry.draftFolder = target.draftFolder;
  return entry;
}

/**
 * The buffer key of a document or board. A locator already open anywhere keeps its key, so two
 * tabs showing one document share one editing buffer.
 */
export function resolveResourceId(
  state: ShellState,
  target: NavigationTarget,
  counter: TabIdCounter,
): string | undefined {
  if (!isDocumentKind(target.kind)) return target.resourceId;
  if (target.locator !== undefined) {
    for (const tab of allTabs(state)) {
      const match = tab.history.find(
        (entry) => entry.locator === target.locator && entry.resourceId !== undefined,
      );
      if (match?.resourceId !== undefined) return match.resourceId;
    }
  }
  return target.resourceId ?? target.locator ?? `draft-${counter.takeNumber()}`;
}

export function navigate(
  state: ShellState,
  target: NavigationTarget,
  mode: NavigationMode,
  counter: TabIdCounter,
): ShellState {
  const pane = findPane(state, state.activePaneId);
  if (pane === undefined) return state;
  const active = pane.tabs.find((tab) => tab.id === pane.activeTabId);
  if (mode === "current" && active !== undefined && sameEntry(currentEntry(active), target)) {
    return state;
  }
  const entry = entryOf(target, resolveResourceId(state, target, counter));
  if (mode === "new-tab" || active === undefined) {
    const id = counter.take(new Set(allTabs(state).map((tab) => tab.id)));
    const tab: Tab = { id, history: [entry], cursor: 0 };
    const next = replacePane(state, { ...pane, tabs: [...pane.tabs, tab], activeTabId: id });
    return withDestination({ ...next, recentTabIds: touchRecent(state.recentTabIds, id) });
  }
  let history = [...active.history.slice(0, active.cursor + 1), entry];
  if (history.length > maxHistory) history = history.slice(history.length - maxHistory);
  const moved: Tab = { ...active, history, cursor: history.length - 1 };
  const tabs = pane.tabs.map((tab) => (tab.id === active.id ? moved : tab));
  return withDestination(replacePane(state, { ...pane, tabs }));
}

function moveCursor(state: ShellState, paneId: string, tabId: string, step: number): ShellState {
  const pane = findPane(state, paneId);
  const tab = pane?.tabs.find((t) => t.id === tabId);
  if (pane === undefined || tab === undefined) return state;
  const cursor = tab.cursor + step;
  if (cursor < 0 || cursor >= tab.history.length) return state;
  const tabs = pane.tabs.map((t) => (t.id === tabId ? { ...t, cursor } : t));
  return withDestination(replacePane(state, { ...pane, tabs }));
}

export function goBack(state: ShellState, paneId: string, tabId: string): ShellState {
  return moveCursor(state, paneId, tabId, -1);
}

export function goForward(state: ShellState, paneId: string, tabId: string): ShellState {
  return moveCursor(state, paneId, tabId, 1);
}

export function canGoBack(tab: Tab): boolean {
  return tab.cursor > 0;
}

export function canGoForward(tab: Tab): boolean {
  return tab.cursor < tab.history.length - 1;
}

export function activateTab(state: ShellState, paneId: string, tabId: string): ShellState {
  const pane = findPane(state, paneId);
  if (pane === undefined || !pane.tabs.some((tab) => tab.id === tabId)) return state;
  const next = replacePane(state, { ...pane, activeTabId: tabId });
  return withDestination({
    ...next,
    activePaneId: paneId,
    recentTabIds: touchRecent(state.recentTabIds, tabId),
  });
}

/** The tab that takes over when `closing` leaves: the most recently activated one still here. */
function nextActiveTab(
  pane: Pane,
  remaining: readonly Tab[],
  recent: readonly string[],
): string | null {
  if (pane.activeTabId !== null && remaining.some((tab) => tab.id === pane.activeTabId)) {
    return pane.activeTabId;
  }
  for (let i = recent.length - 1; i >= 0; i -= 1) {
    const id = recent[i];
    if (remaining.some((tab) => tab.id === id)) return id ?? null;
  }
  return remaining[remaining.length - 1]?.id ?? null;
}

/** Removes tabs wherever they are; panes whose active tab left pick the next one. */
function removeTabs(state: ShellState, ids: ReadonlySet<string>): ShellState {
  if (ids.size === 0) return state;
  const recentTabIds = state.recentTabIds.filter((id) => !ids.has(id));
  const panes = state.panes.map((pane): Pane => {
    const remaining = pane.tabs.filter((tab) => !ids.has(tab.id));
    if (remaining.length === pane.tabs.length) return pane;
    return {
      id: pane.id,
      tabs: remaining,
      activeTabId: nextActiveTab(pane, remaining, recentTabIds),
    };
  });
  return withDestination({ ...state, panes, recentTabIds });
}

export function closeTab(state: ShellState, tabId: string): ShellState {
  return removeTabs(state, new Set([tabId]));
}

export function reorderTab(
  state: ShellState,
  paneId: string,
  tabId: string,
  targetIndex: number,
): ShellState {
  const pane = findPane(state, paneId);
  const tab = pane?.tabs.find((t) => t.id === tabId);
  if (pane === undefined || tab === undefined) return state;
  const rest = pane.tabs.filter((t) => t.id !== tabId);
  const index = Math.min(Math.max(0, Math.trunc(targetIndex)), rest.length);
  const tabs = [...rest.slice(0, index), tab, ...rest.slice(index)];
  return replacePane(state, { ...pane, tabs });
}

/** True when `locator` is the item `prefix` names or lies inside it (a folder locator). */
export function locatorWithin(locator: string | undefined, prefix: string): boolean {
  return locator !== undefined && (locator === prefix || locator.startsWith(`${prefix}/`));
}

/** Closes every tab showing `prefix` or something below it; other histories forget it too. */
export function closeTabsByLocatorPrefix(state: ShellState, prefix: string): ShellState {
  const closing = new Set(
    allTabs(state)
      .filter((tab) => locatorWithin(currentEntry(tab).locator, prefix))
      .map((tab) => tab.id),
  );
  const pruned: ShellState = {
    ...state,
    panes: state.panes.map((pane) => ({
      ...pane,
      tabs: pane.tabs.map((tab) =>
        closing.has(tab.id)
          ? tab
          : (pruneHistory(tab, (entry) => !locatorWithin(entry.locator, prefix)) ?? tab),
      ),
    })),
  };
  return removeTabs(pruned, closing);
}

/** After a rename or move: `oldPrefix` and everything below it now lives at `newLocator`. */
export function retargetTabs(
  state: ShellState,
  oldPrefix: string,
  newLocator: string,
  newTitle: string,
): ShellState {
  const rewrite = (entry: TabEntry): TabEntry => {
    if (!locatorWithin(entry.locator, oldPrefix) || entry.locator === undefined) return entry;
    if (entry.locator === oldPrefix) return { ...entry, locator: newLocator, title: newTitle };
    return { ...entry, locator: newLocator + entry.locator.slice(oldPrefix.length) };
  };
  return {
    ...state,
    panes: state.panes.map((pane) => ({
      ...pane,
      tabs: pane.tabs.map((tab) => ({ ...tab, history: tab.history.map(rewrite) })),
    })),
  };
}

/** An unsaved draft tab was stored: it now names the document, and keeps its buffer key. */
export function promoteDraftTab(
  state: ShellState,
  tabId: string,
  locator: string,
  title: string,
): ShellState {
  return {
    ...state,
    panes: state.panes.map((pane) => ({
      ...pane,
      tabs: pane.tabs.map((tab) => {
        if (tab.id !== tabId) return tab;
        const { draftFolder: _dropped, ...entry } = currentEntry(tab);
        const history = tab.history.map((e, i) =>
          i === tab.cursor ? { ...entry, locator, title } : e,
        );
        return { ...tab, history };
      }),
    })),
  };
}

/** Documents and boards referenced by any tab history, by buffer key, with a title to show. */
export function referencedDocuments(state: ShellState): Map<string, string> {
  const found = new Map<string, string>();
  for (const tab of allTabs(state)) {
    for (const entry of tab.history) {
      if (
        isDocumentKind(entry.kind) &&
        entry.resourceId !== undefined &&
        !found.has(entry.resourceId)
      ) {
        found.set(entry.resourceId, entry.title);
      }
    }
  }
  return found;
}

/** Documents that `before` references and `after` no longer does. */
export function releasedDocuments(
  before: ShellState,
  after: ShellState,
): { resourceId: string; title: string }[] {
  const kept = referencedDocuments(after);
  return [...referencedDocuments(before)]
    .filter(([resourceId]) => !kept.has(resourceId))
    .map(([resourceId, title]) => ({ resourceId, title }));
}

/** Buffer keys of the documents and boards that tabs currently show. */
export function openDocumentKeys(state: ShellState): string[] {
  const keys = new Set<string>();
  for (const tab of allTabs(state)) {
    const entry = currentEntry(tab);
    if (isDocumentKind(entry.kind) && entry.resourceId !== undefined) keys.add(entry.resourceId);
  }
  return [...keys].sort();
}

/** Closes every tab that shows a document or board (another Vault is opening). */
export function closeDocumentTabs(state: ShellState): ShellState {
  const closing = new Set(
    allTabs(state)
      .filter((tab) => isDocumentKind(currentEntry(tab).kind))
      .map((tab) => tab.id),
  );
  const pruned: ShellState = {
    ...state,
    panes: state.panes.map((pane) => ({
      ...pane,
      tabs: pane.tabs.map((tab) =>
        closing.has(tab.id) ? tab : (pruneHistory(tab, (e) => !isDocumentKind(e.kind)) ?? tab),
      ),
    })),
  };
  return removeTabs(pruned, closing);
}

export function activatePane(state: ShellState, paneId: string): ShellState {
  if (findPane(state, paneId) === undefined || state.activePaneId === paneId) return state;
  return withDestination({ ...state, activePaneId: paneId });
}

/** Opens a further pane beside the others (at most four), showing Home. */
export function addPane(state: ShellState, counter: TabIdCounter): ShellState {
  if (state.panes.length >= maxPanes) return state;
  const ids = new Set(state.panes.map((pane) => pane.id));
  let n = state.panes.length + 1;
  while (ids.has(`pane-${n}`)) n += 1;
  const tabId = counter.take(new Set(allTabs(state).map((tab) => tab.id)));
  const pane: Pane = {
    id: `pane-${n}`,
    tabs: [{ id: tabId, history: [{ kind: "daridoz", title: homeTitle }], cursor: 0 }],
    activeTabId: tabId,
  };
  return withDestination({
    ...state,
    panes: [...state.panes, pane],
    activePaneId: pane.id,
    recentTabIds: touchRecent(state.recentTabIds, tabId),
  });
}

/** Closes a pane with its tabs; the last pane cannot be closed. */
export function closePane(state: ShellState, paneId: string): ShellState {
  if (state.panes.length <= 1) return state;
  const pane = findPane(state, paneId);
  if (pane === undefined) return state;
  const leaving = new Set(pane.tabs.map((tab) => tab.id));
  const panes = state.panes.filter((p) => p.id !== paneId);
  const activePaneId =
    state.activePaneId === paneId ? (panes[0]?.id ?? state.activePaneId) : state.activePaneId;
  return withDestination({
    ...state,
    panes,
    activePaneId,
    recentTabIds: state.recentTabIds.filter((id) => !leaving.has(id)),
  });
}
