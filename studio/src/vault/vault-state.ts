// The shapes of the Studio's Vault state and of what the Vault client needs from around it.

import type { OpenFailure } from "./open-failure";
import type { Recency, VaultRegistry } from "./known-vaults";
import type { LibraryEntry, OpenOrigin, ScanResult, VaultDescriptor } from "./wire";

export type RecoveryState =
  | { readonly status: "checked"; readonly report: unknown }
  | { readonly status: "failed"; readonly message: string };

export type VaultPhase =
  | { readonly phase: "closed" }
  | {
      readonly phase: "open";
      readonly descriptor: VaultDescriptor;
      readonly origin: OpenOrigin;
      readonly recovery: RecoveryState;
      /** True while the recovery check runs again on the writer's request. */
      readonly retrying: boolean;
    };

export interface OpenMode {
  readonly create?: boolean;
  readonly adoptIfPlain?: boolean;
}

export type OpenAttempt =
  | { readonly status: "idle" }
  | { readonly status: "opening"; readonly step: "opening" | "recovering" }
  | { readonly status: "failed"; readonly failure: OpenFailure; readonly mode: OpenMode };

export type Contents =
  | { readonly status: "idle" }
  /** `previous` is the last scan of the same Vault, still shown while it is read again. */
  | { readonly status: "loading"; readonly previous?: ScanResult }
  | { readonly status: "ready"; readonly scan: ScanResult }
  | { readonly status: "failed"; readonly message: string };

export type ExportState =
  | { readonly status: "copying"; readonly text: string }
  | { readonly status: "done"; readonly text: string }
  | { readonly status: "failed"; readonly text: string };

export interface VaultSnapshot {
  readonly vault: VaultPhase;
  readonly attempt: OpenAttempt;
  readonly contents: Contents;
  readonly registry: VaultRegistry;
  readonly recency: Recency;
  /** A message about the chooser itself (picker failure, a Vault that could not be removed). */
  readonly notice: string | null;
  /** The failure of the last change made to the Vault's entries. */
  readonly operationMessage: string | null;
  readonly exportState: ExportState | null;
  /** The entry whose name is open for editing, e.g. a new Untitled document. */
  readonly renameTarget: string | null;
  readonly selectedFolder: string | null;
}

/** What the Vault client needs from the shell around it. */
export interface VaultWorkspace {
  runVaultWide(
    title: string,
    action: () => Promise<boolean>,
    options?: { closesDocuments?: boolean },
  ): Promise<boolean>;
  closeTabsByLocatorPrefix(prefix: string): void;
  retargetTabs(oldPrefix: string, newLocator: string, newTitle: string): void;
  openTab(target: { kind: string; title: string; locator: string }): void;
  activeLocator(): string | undefined;
}

/** Wisp's registry of source documents, told which documents exist and where they moved. */
export interface WispSources {
  /**
   * A scan listed these Markdown documents. Only a complete scan (`complete` not false) also
   * says which documents are gone; a scan cut short just adds what it found.
   */
  existingMarkdown(vaultId: string, locators: readonly string[], complete?: boolean): void;
  relocate(fromLocator: string, toLocator: string): void;
  /** An entry went to the trash; its documents stop being sources at once. */
  dropped?(locator: string): void;
}

export type NamedCreation =
  | { readonly status: "created"; readonly entry: LibraryEntry }
  | { readonly status: "taken" }
  | { readonly status: "failed" };
