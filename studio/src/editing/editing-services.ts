// The editing sessions of the window, put together once at start-up: the session registry over
// the Vault client, the documents of the tabs, the recovery panel, and the consent step the
// shell runs every closing action through.

import type { ConsentCoordinator } from "../shell/consent";
import type { ShellStore } from "../shell/shell-store";
import type { VaultAdapter } from "../vault/adapter";
import type { VaultChangeEvents } from "../vault/change-events";
import type { VaultStore } from "../vault/vault-store";
import type { ConsentCoordinatorStore } from "./consent-coordinator";
import { DocumentWorkspace } from "./document-workspace";
import { DraftStore } from "./draft-store";
import { DocumentPersistence } from "./persistence";
import { RecoveryPanel } from "./recovery-panel";
import { SessionRegistry } from "./session-registry";

export interface EditingSurface {
  readonly registry: SessionRegistry;
  readonly documents: DocumentWorkspace;
  readonly recovery: RecoveryPanel;
  readonly consent: ConsentCoordinatorStore;
}

/**
 * The editing sessions of the window: the consent step every closing action passes, and a flush
 * of every open document. A frame without editors (some tests) has no surface to draw.
 */
export interface EditingSessions {
  readonly consent: ConsentCoordinator;
  flushAll(): Promise<boolean>;
  readonly surface?: EditingSurface;
}

export interface EditingServicesOptions {
  readonly adapter: VaultAdapter;
  readonly changes: VaultChangeEvents;
  readonly vault: VaultStore;
  readonly shell: ShellStore;
  readonly consent: ConsentCoordinatorStore;
  /** The window whose focus and page-hide events the sessions follow. */
  readonly windowEvents?: Pick<Window, "addEventListener" | "removeEventListener">;
}

export function createEditingServices(
  options: EditingServicesOptions,
): EditingSessions & { readonly surface: EditingSurface } {
  const { adapter, changes, vault, shell, consent } = options;
  const openVaultId = () => {
    const phase = vault.getSnapshot().vault;
    return phase.phase === "open" ? phase.descriptor.vaultId : null;
  };
  const registry = new SessionRegistry({
    persistence: new DocumentPersistence(adapter, changes),
    drafts: new DraftStore(adapter, openVaultId),
  });
  if (options.windowEvents !== undefined) registry.attachWindow(options.windowEvents);
  const documents = new DocumentWorkspace({ shell, vault, adapter, registry, consent });
  const recovery = new RecoveryPanel({
    vault,
    discardDraft: (vaultId, path) => adapter.discardRecoveryDraft(vaultId, path),
    restore: (locator, text) => documents.restore(locator, text),
    openSaved: (locator) => documents.openSaved(locator),
  });
  shell.setConsentCoordinator(consent);
  return {
    consent,
    flushAll: () => documents.flushAll(),
    surface: { registry, documents, recovery, consent },
  };
}
