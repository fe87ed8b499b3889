// Everything the Studio's components reach, created once per window at start-up in the fixed
// order of its providers: appearance, Vault state, account, updates, shell state, the hand-over
// of text to Wisp, the editing sessions. Each is handed what it needs explicitly.

import type { EditingSessions } from "../editing/editing-services";
import type { SyncServices } from "../sync/sync-services";
import type { DeferredSources } from "../wisp/surfaces/deferred-sources";
import type { VaultStore } from "../vault/vault-store";
import type { AppearanceStore } from "./appearance-store";
import type { AccountState, CommandCall, UpdateService } from "./native-services";
import { Observable } from "./observable";
import type { ShellStore } from "./shell-store";
import type { StudioFold } from "./studio-fold";
import type { SafeWindow } from "./window-controls";

/** Text the writer selected and sent to Wisp, waiting for Wisp to take it. */
export interface HandoverItem {
  readonly text: string;
  readonly sourceLocator?: string;
  /** Where the text was selected, so Wisp can name the excerpt and tell which version it is of. */
  readonly origin?: HandoverOrigin;
  /**
   * Asked again when a question using the text is sent: false once the text is gone from its
   * document or any of it was made Private after it was handed over.
   */
  readonly stillShareable?: () => boolean;
}

/** A selection's place: its document, the document's revision, offsets and 1-based lines. */
export interface HandoverOrigin {
  readonly documentName: string;
  readonly documentId: string;
  readonly revision: number;
  readonly from: number;
  readonly to: number;
  readonly fromLine: number;
  readonly toLine: number;
}

export class WispHandover extends Observable<HandoverItem | null> {
  constructor() {
    super(null);
  }

  offer(item: HandoverItem): void {
    this.set(item);
  }

  take(): HandoverItem | null {
    const item = this.getSnapshot();
    this.set(null);
    return item;
  }
}

export type { EditingSessions };

export interface StudioServices {
  readonly appearance: AppearanceStore;
  readonly vault: VaultStore;
  readonly account: AccountState;
  readonly updates: UpdateService;
  readonly shell: ShellStore;
  readonly handover: WispHandover;
  readonly editing: EditingSessions;
  readonly window: SafeWindow;
  readonly fold: StudioFold;
  readonly call: CommandCall;
  /** What Wisp's source registry is told from the Vault's scans; absent where Wisp has no sources. */
  readonly wispSources?: DeferredSources;
  /** Sync of the open Vault; absent where the window has no native channel to reach it. */
  readonly sync?: SyncServices;
}
