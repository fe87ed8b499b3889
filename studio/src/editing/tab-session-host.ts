// What a tab's model may ask of the window: the session registry, the open Vault and its
// Library, the tabs showing the model and the consent step. Document and board models get the
// same answers, wired here once.

import type { ShellStore } from "../shell/shell-store";
import { allTabs, currentEntry } from "../shell/shell-state";
import type { VaultAdapter } from "../vault/adapter";
import type { VaultStore } from "../vault/vault-store";
import type { LibraryEntry } from "../vault/wire";
import type { ConsentCoordinatorStore } from "./consent-coordinator";
import type { SessionRegistry } from "./session-registry";

export interface TabSessionHost {
  readonly registry: SessionRegistry;
  openVaultId(): string | null;
  createDocument(vaultId: string, path: string, contents: string): Promise<LibraryEntry>;
  /** The folder a new file goes to when its tab names none. */
  defaultFolder(): string;
  rememberWorkingFolder(vaultId: string, folder: string): void;
  /** The Library learns of a file stored from a tab. */
  rescan(): void;
  /** Every tab showing this model now names the stored file. */
  promote(locator: string, title: string): void;
  /** The writer edited: a close notice about this model no longer holds. */
  edited(): void;
  isActive(): boolean;
}

export interface TabSessionWiring {
  readonly shell: ShellStore;
  readonly vault: VaultStore;
  readonly adapter: VaultAdapter;
  readonly registry: SessionRegistry;
  readonly consent: ConsentCoordinatorStore;
}

/** The host of the model under `resourceId`; `isActive` says whether its tab is the active one. */
export function tabSessionHost(
  { shell, vault, adapter, registry, consent }: TabSessionWiring,
  resourceId: string,
  openVaultId: () => string | null,
  isActive: () => boolean,
): TabSessionHost {
  return {
    registry,
    openVaultId,
    createDocument: (vaultId, path, contents) => adapter.createDocument(vaultId, path, contents),
    defaultFolder: () => vault.newEntryFolder(),
    rememberWorkingFolder: (vaultId, folder) => vault.noteWorkingFolder(vaultId, folder),
    rescan: () => void vault.scan(),
    promote: (locator, title) => {
      for (const tab of allTabs(shell.state)) {
        if (currentEntry(tab).resourceId === resourceId)
          shell.promoteDraftTab(tab.id, locator, title);
      }
    },
    edited: () => consent.changed(resourceId),
    isActive,
  };
}
