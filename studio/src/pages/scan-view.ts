// What the pages know about the open Vault's contents: no Vault, being read, unreadable, or read
// (with the index every page shares). The explorer also tells the steps of an opening attempt.

import { openStepTexts } from "../vault/messages";
import type { VaultSnapshot } from "../vault/vault-state";
import { libraryIndex, type LibraryIndex } from "./library-entries";

export type ScanView =
  | { readonly status: "no-vault" }
  | { readonly status: "loading"; readonly vaultName: string }
  | { readonly status: "failed"; readonly vaultName: string; readonly message: string }
  | { readonly status: "ready"; readonly vaultName: string; readonly index: LibraryIndex };

export function scanView(snapshot: Pick<VaultSnapshot, "vault" | "contents">): ScanView {
  const { vault, contents } = snapshot;
  if (vault.phase !== "open") return { status: "no-vault" };
  const vaultName = vault.descriptor.name;
  switch (contents.status) {
    case "ready":
      return {
        status: "ready",
        vaultName,
        index: libraryIndex(vault.descriptor.vaultId, contents.scan),
      };
    case "failed":
      return { status: "failed", vaultName, message: contents.message };
    case "loading":
      // Read again after a change: the last contents stay up until the new ones arrive, so the
      // pages do not flash empty and an entry being renamed keeps its row.
      if (contents.previous !== undefined)
        return {
          status: "ready",
          vaultName,
          index: libraryIndex(vault.descriptor.vaultId, contents.previous),
        };
      return { status: "loading", vaultName };
    default:
      // An open Vault whose scan has not started yet is about to be read.
      return { status: "loading", vaultName };
  }
}

export function vaultNameOf(view: ScanView): string | null {
  return view.status === "no-vault" ? null : view.vaultName;
}

export type ExplorerStatus =
  | { readonly status: "message"; readonly text: string; readonly failed?: boolean }
  | { readonly status: "tree"; readonly index: LibraryIndex };

/**
 * What the explorer shows: an opening attempt's step wins over everything, because the tree is
 * about to change to another Vault's.
 */
export function explorerStatus(
  snapshot: Pick<VaultSnapshot, "vault" | "contents" | "attempt">,
  texts: { noVault: string; reading: string; empty: string },
): ExplorerStatus {
  if (snapshot.attempt.status === "opening")
    return { status: "message", text: openStepTexts[snapshot.attempt.step] };
  const view = scanView(snapshot);
  switch (view.status) {
    case "no-vault":
      return { status: "message", text: texts.noVault };
    case "loading":
      return { status: "message", text: texts.reading };
    case "failed":
      return { status: "message", text: view.message, failed: true };
    case "ready":
      return view.index.entries.length === 0
        ? { status: "message", text: texts.empty }
        : { status: "tree", index: view.index };
  }
}
