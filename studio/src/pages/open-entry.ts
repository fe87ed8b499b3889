// Opening an entry from the pages and the explorer: Markdown in an editor tab, a Canvas board in
// a board tab, any other file in a file tab; folders and links open nothing.

import { currentEntry, type ShellState } from "../shell/shell-state";
import type { NavigationMode, NavigationTarget } from "../shell/tabs";
import { titleForPath } from "../vault/locator";
import type { LibraryEntry } from "./library-entries";

export const resourceKind = "resource";

export function tabTarget(
  entry: Pick<LibraryEntry, "id" | "kind" | "name" | "path" | "openable">,
): NavigationTarget | null {
  if (!entry.openable) return null;
  switch (entry.kind) {
    case "markdown":
      return { kind: "editor", title: titleForPath(entry.path), locator: entry.id };
    case "canvas":
      return { kind: "canvas", title: titleForPath(entry.path), locator: entry.id };
    default:
      return { kind: resourceKind, title: entry.name, locator: entry.id };
  }
}

/** The tab already showing `target`, if any, so a second click does not open a twin. */
export function tabShowing(
  state: Pick<ShellState, "panes">,
  target: NavigationTarget,
): { paneId: string; tabId: string } | null {
  for (const pane of state.panes) {
    for (const tab of pane.tabs) {
      const entry = currentEntry(tab);
      if (entry.kind === target.kind && entry.locator === target.locator)
        return { paneId: pane.id, tabId: tab.id };
    }
  }
  return null;
}

export interface TabOpener {
  readonly state: ShellState;
  navigate(target: NavigationTarget, mode?: NavigationMode): void;
  activateTab(paneId: string, tabId: string): void;
}

/**
 * "current" and "new-tab" follow the shell's navigation (the pages, where the platform modifier
 * asks for a new tab). "own-tab" is the explorer's: the tab already showing the entry comes
 * forward, else the entry gets a tab of its own beside the others.
 */
export function openEntry(
  shell: TabOpener,
  entry: Pick<LibraryEntry, "id" | "kind" | "name" | "path" | "openable">,
  mode: NavigationMode | "own-tab",
): boolean {
  const target = tabTarget(entry);
  if (target === null) return false;
  if (mode === "own-tab") {
    const showing = tabShowing(shell.state, target);
    if (showing !== null) shell.activateTab(showing.paneId, showing.tabId);
    else shell.navigate(target, "new-tab");
    return true;
  }
  shell.navigate(target, mode);
  return true;
}

/** Ctrl (Command on macOS) or the middle button asks for a new tab. */
export function wantsNewTab(event: {
  ctrlKey: boolean;
  metaKey: boolean;
  button?: number;
}): boolean {
  return event.ctrlKey || event.metaKey || event.button === 1;
}
