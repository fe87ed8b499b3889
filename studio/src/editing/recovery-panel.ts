// The panel "TAVO found unfinished work": what the last recovery check of the open Vault found,
// and the writer's decisions about each recovery draft.

import { Observable } from "../shell/observable";
import { formatLocator } from "../vault/locator";
import type { VaultSnapshot } from "../vault/vault-state";
import { isRecoveryReport, type DraftItem, type FindingItem } from "./recovery-check";
import { recoveryPanelTexts } from "./messages";

export type RecoveryPanelState =
  | { readonly status: "hidden" }
  | { readonly status: "failed"; readonly message: string; readonly checking: boolean }
  | {
      readonly status: "shown";
      readonly vaultId: string;
      readonly drafts: readonly DraftItem[];
      readonly findings: readonly FindingItem[];
      /** A line under a draft whose discard failed, by locator (findings: by `findingKey`). */
      readonly problems: Readonly<Record<string, string>>;
    };

export interface RecoveryPanelHost {
  readonly vault: {
    getSnapshot(): VaultSnapshot;
    subscribe(listener: () => void): () => void;
    recheckRecovery(): Promise<void>;
  };
  discardDraft(vaultId: string, path: string): Promise<void>;
  /** Restores the draft text into an editor (through the consent step); true when done. */
  restore(locator: string, text: string): Promise<boolean>;
  openSaved(locator: string): void;
  /** Opens the document with a review of the recovery copy against the file on disk. */
  compare?(item: DraftItem, restore: (text: string) => Promise<boolean>): void;
  /**
   * Opens the document with a review of the bytes an interrupted save preserved against the file
   * on disk; false when the save kept none. Rejects when they could not be read.
   */
  compareFinding?(
    locator: string,
    item: FindingItem,
    restore: (text: string) => Promise<boolean>,
  ): Promise<boolean>;
}

/** The key of a finding's line in `problems`. */
export function findingKey(item: FindingItem): string {
  return `operation:${item.operationId}`;
}

const hidden: RecoveryPanelState = { status: "hidden" };

export class RecoveryPanel extends Observable<RecoveryPanelState> {
  private seen: unknown = null;

  constructor(private readonly host: RecoveryPanelHost) {
    super(hidden);
    this.follow();
    host.vault.subscribe(() => this.follow());
  }

  /** A new check result replaces the panel; "Check again" shows its progress. */
  private follow(): void {
    const vault = this.host.vault.getSnapshot().vault;
    if (vault.phase !== "open") {
      this.seen = null;
      this.set(hidden);
      return;
    }
    const current = this.getSnapshot();
    if (vault.recovery === this.seen) {
      if (current.status === "failed" && current.checking !== vault.retrying)
        this.set({ ...current, checking: vault.retrying });
      return;
    }
    this.seen = vault.recovery;
    if (vault.recovery.status === "failed") {
      this.set({ status: "failed", message: vault.recovery.message, checking: vault.retrying });
      return;
    }
    const report = vault.recovery.report;
    if (!isRecoveryReport(report) || report.drafts.length + report.findings.length === 0) {
      this.set(hidden);
      return;
    }
    this.set({
      status: "shown",
      vaultId: report.vaultId,
      drafts: report.drafts,
      findings: report.findings,
      problems: {},
    });
  }

  dismiss(): void {
    this.set(hidden);
  }

  checkAgain(): Promise<void> {
    return this.host.vault.recheckRecovery();
  }

  private withoutDraft(locator: string): void {
    const state = this.getSnapshot();
    if (state.status !== "shown") return;
    const drafts = state.drafts.filter((d) => d.locator !== locator);
    if (drafts.length + state.findings.length === 0) this.set(hidden);
    else this.set({ ...state, drafts });
  }

  async discard(item: DraftItem): Promise<void> {
    const state = this.getSnapshot();
    if (state.status !== "shown") return;
    try {
      await this.host.discardDraft(state.vaultId, item.path);
    } catch {
      const now = this.getSnapshot();
      if (now.status === "shown") {
        const message = recoveryPanelTexts.discardFailed;
        this.set({ ...now, problems: { ...now.problems, [item.locator]: message } });
      }
      return;
    }
    this.withoutDraft(item.locator);
  }

  async restore(item: DraftItem): Promise<void> {
    if (await this.host.restore(item.locator, item.text)) this.withoutDraft(item.locator);
  }

  openSaved(item: DraftItem): void {
    this.host.openSaved(item.locator);
  }

  /** Whether this item has two versions to compare (a copy and a file that is still there). */
  canCompare(item: DraftItem): boolean {
    return this.host.compare !== undefined && item.verdict !== "detached";
  }

  /** Finishing the review restores the merged text as "Restore" restores the copy. */
  compare(item: DraftItem): void {
    this.host.compare?.(item, async (text) => {
      const restored = await this.host.restore(item.locator, text);
      if (restored) this.withoutDraft(item.locator);
      return restored;
    });
  }

  /** Whether this finding is an interrupted save with two versions left to compare. */
  canCompareFinding(item: FindingItem): boolean {
    return this.host.compareFinding !== undefined && item.outcome === "diverged-requires-choice";
  }

  /**
   * Finishing the review restores the merged text as "Restore" restores a copy. The save's
   * record stays where it is: the finding leaves this panel, and the next check reports it again.
   */
  async compareFinding(item: FindingItem): Promise<void> {
    const state = this.getSnapshot();
    if (state.status !== "shown" || this.host.compareFinding === undefined) return;
    const locator = formatLocator(state.vaultId, item.path);
    const key = findingKey(item);
    let opened: boolean;
    try {
      opened = await this.host.compareFinding(locator, item, async (text) => {
        const restored = await this.host.restore(locator, text);
        if (restored) this.withoutFinding(item);
        return restored;
      });
    } catch {
      opened = false;
    }
    const now = this.getSnapshot();
    if (now.status !== "shown") return;
    const { [key]: _previous, ...others } = now.problems;
    this.set({
      ...now,
      problems: opened ? others : { ...others, [key]: recoveryPanelTexts.previousUnreadable },
    });
  }

  private withoutFinding(item: FindingItem): void {
    const state = this.getSnapshot();
    if (state.status !== "shown") return;
    const findings = state.findings.filter((f) => f.operationId !== item.operationId);
    if (state.drafts.length + findings.length === 0) this.set(hidden);
    else this.set({ ...state, findings });
  }

  /** How many items still wait for a decision. */
  get attention(): number {
    const state = this.getSnapshot();
    return state.status === "shown" ? state.drafts.length + state.findings.length : 0;
  }
}
