// The shell state of the window: restored once from preferences, written back after every change,
// and changed only through the operations below. Changes that would release a document's editor
// pass the consent coordinator first.

import { requestEach, type ConsentCoordinator } from "./consent";
import { Observable } from "./observable";
import type { Preferences } from "./preferences";
import {
  activeTab,
  allTabs,
  currentEntry,
  homeTitle,
  restoreShellState,
  serialiseShellState,
  shellSectionName,
  TabIdCounter,
  type Destination,
  type FocusMode,
  type LeftPanelTab,
  type RightPanelFeature,
  type ShellState,
} from "./shell-state";
import * as tabs from "./tabs";
import { destinationLabels } from "./messages";

export interface ShellSnapshot {
  readonly state: ShellState;
  /** Lives only in memory: Settings never reopens by itself after a restart. */
  readonly settingsOpen: boolean;
  /** The section Settings opens at, when it was opened for one (sync's "Sync settings…"). */
  readonly settingsSection?: string;
}

export interface VaultWideOptions {
  /** Opening another Vault: every document tab closes once the action succeeded. */
  readonly closesDocuments?: boolean;
}

export interface ShellStoreOptions {
  readonly preferences: Preferences;
  readonly consent: ConsentCoordinator;
  /** Makes the document area inert while a Vault-wide action runs. */
  readonly setDocumentsInert?: (inert: boolean) => void;
}

/** What the rail opens for each destination. */
export function destinationTarget(destination: Destination): tabs.NavigationTarget {
  switch (destination) {
    case "home":
      return { kind: "daridoz", title: homeTitle };
    case "canvas":
      return { kind: "canvas-home", title: destinationLabels.canvas };
    case "editor":
      return { kind: "editor", title: "Untitled" };
    default:
      return { kind: destination, title: destinationLabels[destination] };
  }
}

export class ShellStore extends Observable<ShellSnapshot> {
  readonly counter: TabIdCounter;
  private readonly preferences: Preferences;
  private consent: ConsentCoordinator;
  private readonly setDocumentsInert: (inert: boolean) => void;
  private previousFocusMode: Exclude<FocusMode, "total"> = "normal";
  private unfold: (() => void) | null = null;

  constructor(options: ShellStoreOptions) {
    const counter = new TabIdCounter();
    const state = restoreShellState(options.preferences.readSection(shellSectionName), counter);
    super({ state, settingsOpen: false });
    this.counter = counter;
    this.preferences = options.preferences;
    this.consent = options.consent;
    this.setDocumentsInert = options.setDocumentsInert ?? (() => {});
    if (state.focusMode !== "total") this.previousFocusMode = state.focusMode;
    this.persist(state);
  }

  get state(): ShellState {
    return this.getSnapshot().state;
  }

  /** The editing sessions bring their own coordinator once they exist. */
  setConsentCoordinator(consent: ConsentCoordinator): void {
    this.consent = consent;
  }

  /** Called when a destination or Settings is chosen while the Studio is folded into the rail. */
  setUnfoldHandler(handler: (() => void) | null): void {
    this.unfold = handler;
  }

  private persist(state: ShellState): void {
    this.preferences.writeSection(shellSectionName, serialiseShellState(state));
  }

  private apply(state: ShellState): void {
    if (state === this.state) return;
    this.persist(state);
    this.set({ ...this.getSnapshot(), state });
  }

  /**
   * Applies `change` once every document it would leave without a tab has consent. The change is
   * computed again at commit time, because the state may have moved on while the writer chose.
   */
  private changeWithConsent(change: (state: ShellState) => ShellState): void {
    const next = change(this.state);
    const released = tabs.releasedDocuments(this.state, next);
    if (released.length === 0) {
      this.apply(next);
      return;
    }
    requestEach(
      this.consent,
      released.map(({ resourceId, title }) => ({
        key: resourceId,
        title,
        stillPresent: () => tabs.referencedDocuments(this.state).has(resourceId),
      })),
      () => this.apply(change(this.state)),
    );
  }

  // --- Tabs and navigation ---------------------------------------------------------------------

  navigate(target: tabs.NavigationTarget, mode: tabs.NavigationMode = "current"): void {
    this.changeWithConsent((state) => tabs.navigate(state, target, mode, this.counter));
  }

  openTab(target: tabs.NavigationTarget): void {
    this.navigate(target, "new-tab");
  }

  openDestination(destination: Destination, newTab = false): void {
    if (!this.state.studioOpen) this.unfold?.();
    if (destination === "editor" && !newTab) {
      // The Editor destination returns to the document last worked on, when a tab still shows one.
      const recent = [...this.state.recentTabIds].reverse();
      for (const id of recent) {
        const pane = this.state.panes.find((p) => p.tabs.some((t) => t.id === id));
        const tab = pane?.tabs.find((t) => t.id === id);
        if (pane !== undefined && tab !== undefined && currentEntry(tab).kind === "editor") {
          this.activateTab(pane.id, id);
          return;
        }
      }
    }
    this.navigate(destinationTarget(destination), newTab ? "new-tab" : "current");
  }

  goBack(paneId: string, tabId: string): void {
    this.apply(tabs.goBack(this.state, paneId, tabId));
  }

  goForward(paneId: string, tabId: string): void {
    this.apply(tabs.goForward(this.state, paneId, tabId));
  }

  activateTab(paneId: string, tabId: string): void {
    this.apply(tabs.activateTab(this.state, paneId, tabId));
  }

  closeTab(tabId: string): void {
    this.changeWithConsent((state) => tabs.closeTab(state, tabId));
  }

  reorderTab(paneId: string, tabId: string, targetIndex: number): void {
    this.apply(tabs.reorderTab(this.state, paneId, tabId, targetIndex));
  }

  /** Used by Vault actions that already hold consent (trash, close): no second request. */
  closeTabsByLocatorPrefix(prefix: string): void {
    this.apply(tabs.closeTabsByLocatorPrefix(this.state, prefix));
  }

  retargetTabs(oldPrefix: string, newLocator: string, newTitle: string): void {
    this.apply(tabs.retargetTabs(this.state, oldPrefix, newLocator, newTitle));
  }

  promoteDraftTab(tabId: string, locator: string, title: string): void {
    this.apply(tabs.promoteDraftTab(this.state, tabId, locator, title));
  }

  addPane(): void {
    this.apply(tabs.addPane(this.state, this.counter));
  }

  closePane(paneId: string): void {
    this.changeWithConsent((state) => tabs.closePane(state, paneId));
  }

  activatePane(paneId: string): void {
    this.apply(tabs.activatePane(this.state, paneId));
  }

  // --- Panels, focus, folding ------------------------------------------------------------------

  setLeftPanelOpen(open: boolean): void {
    this.apply({ ...this.state, leftPanel: { ...this.state.leftPanel, open } });
  }

  setLeftPanelTab(activeTab: LeftPanelTab): void {
    this.apply({ ...this.state, leftPanel: { ...this.state.leftPanel, activeTab } });
  }

  setRightPanelOpen(open: boolean): void {
    this.apply({ ...this.state, rightPanel: { ...this.state.rightPanel, open } });
  }

  setRightPanelFeature(feature: RightPanelFeature): void {
    this.apply({ ...this.state, rightPanel: { ...this.state.rightPanel, feature } });
  }

  setPanelWidth(side: "left" | "right", width: number): void {
    const state = this.state;
    this.apply(
      side === "left"
        ? { ...state, leftPanel: { ...state.leftPanel, width } }
        : { ...state, rightPanel: { ...state.rightPanel, width } },
    );
  }

  setFocusMode(focusMode: FocusMode): void {
    if (focusMode === this.state.focusMode) return;
    if (this.state.focusMode !== "total") this.previousFocusMode = this.state.focusMode;
    this.apply({ ...this.state, focusMode });
  }

  toggleTotalFocus(): void {
    if (this.state.focusMode === "total") this.exitTotalFocus();
    else this.setFocusMode("total");
  }

  exitTotalFocus(): void {
    if (this.state.focusMode !== "total") return;
    this.apply({ ...this.state, focusMode: this.previousFocusMode });
  }

  setMainLayoutExpanded(mainLayoutExpanded: boolean): void {
    this.apply({ ...this.state, mainLayoutExpanded });
  }

  setStudioOpen(studioOpen: boolean): void {
    this.apply({ ...this.state, studioOpen });
  }

  openSettings(section?: string): void {
    if (!this.state.studioOpen) this.unfold?.();
    this.set({ ...this.getSnapshot(), settingsOpen: true, settingsSection: section });
  }

  closeSettings(): void {
    if (this.getSnapshot().settingsOpen) this.set({ ...this.getSnapshot(), settingsOpen: false });
  }

  // --- Vault-wide actions ----------------------------------------------------------------------

  /**
   * Runs an action that touches several documents: consent for every open document first; the
   * action is skipped when the open documents changed while the writer was asked. Resolves to
   * whether the action ran and reported success.
   */
  runVaultWide(
    title: string,
    action: () => Promise<boolean>,
    options: VaultWideOptions = {},
  ): Promise<boolean> {
    const before = tabs.openDocumentKeys(this.state).join("\n");
    return new Promise<boolean>((resolve) => {
      this.consent.requestAll({
        title,
        cancelled: () => resolve(false),
        commit: () => {
          if (tabs.openDocumentKeys(this.state).join("\n") !== before) {
            this.consent.release();
            resolve(false);
            return;
          }
          this.setDocumentsInert(true);
          void action()
            .catch(() => false)
            .then((succeeded) => {
              if (succeeded && options.closesDocuments)
                this.apply(tabs.closeDocumentTabs(this.state));
              this.setDocumentsInert(false);
              this.consent.release();
              resolve(succeeded);
            });
        },
      });
    });
  }

  /** The active tab's document locator, for the folder new entries go to. */
  activeLocator(): string | undefined {
    const tab = activeTab(this.state);
    return tab === undefined ? undefined : currentEntry(tab).locator;
  }

  hasTab(tabId: string): boolean {
    return allTabs(this.state).some((tab) => tab.id === tabId);
  }

  paneOf(tabId: string): string | undefined {
    return this.state.panes.find((pane) => pane.tabs.some((tab) => tab.id === tabId))?.id;
  }
}

/**
 * Calls `onActivate` whenever the active tab of the window comes to show a document locator it
 * did not show before (another tab, or the same tab navigated elsewhere).
 */
export function followActiveLocator(
  shell: ShellStore,
  onActivate: (locator: string, title: string) => void,
): () => void {
  let last = "";
  const check = () => {
    const tab = activeTab(shell.state);
    const entry = tab === undefined ? undefined : currentEntry(tab);
    const key =
      tab === undefined || entry?.locator === undefined ? "" : `${tab.id}\n${entry.locator}`;
    if (key === last) return;
    last = key;
    if (entry?.locator !== undefined) onActivate(entry.locator, entry.title);
  };
  check();
  return shell.subscribe(check);
}
