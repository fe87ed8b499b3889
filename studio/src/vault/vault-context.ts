// What the parts of the Studio's Vault state share: the adapter and preferences, the one snapshot
// they all change, the open Vault, and the shell around them. The Vault store owns all of it and
// hands this view to the parts that look after the Vault's contents and its entries.

import type { Preferences } from "../shell/preferences";
import type { VaultAdapter } from "./adapter";
import { failureText } from "./errors";
import { entryTexts } from "./messages";
import type { VaultSnapshot, VaultWorkspace, WispSources } from "./vault-state";
import type { VaultDescriptor } from "./wire";

export interface VaultContext {
  readonly adapter: VaultAdapter;
  readonly preferences: Preferences;
  readonly now: () => number;
  readonly wispSources: WispSources | undefined;
  snapshot(): VaultSnapshot;
  patch(change: Partial<VaultSnapshot>): void;
  openDescriptor(): VaultDescriptor | null;
  isOpen(vaultId: string): boolean;
  /** The shell's tabs and consent step, once the shell exists. */
  workspace(): VaultWorkspace;
}

/** The open Vault for an entry operation, or null with "No Vault is open." shown. */
export function beginOperation(context: VaultContext): VaultDescriptor | null {
  const descriptor = context.openDescriptor();
  context.patch({ operationMessage: descriptor === null ? entryTexts.noVault : null });
  return descriptor;
}

/** Shows why an operation failed, unless its Vault has been left meanwhile. */
export function failOperation(
  context: VaultContext,
  vaultId: string,
  error: unknown,
  fallback: string,
): void {
  if (context.isOpen(vaultId)) context.patch({ operationMessage: failureText(error, fallback) });
}
