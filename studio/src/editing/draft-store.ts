// Recovery drafts of the open Vault. A draft is only ever written for a document of the Vault
// that is open now; with none open there is nowhere to keep one.

import type { VaultAdapter } from "../vault/adapter";
import { formatLocator, parseLocator } from "../vault/locator";
import { draftRefusals } from "./messages";
import type { DraftWrite } from "./save-types";

export class DraftRefusal extends Error {
  constructor(message: string) {
    super(message);
    this.name = "DraftRefusal";
  }
}

/** A recovery draft as the interface sees it. */
export interface StoredDraft {
  readonly locator: string;
  readonly documentId: string;
  /** The hash the unsaved text was based on; "" when none. */
  readonly baseDigest: string;
  readonly draftDigest: string;
  readonly text: string;
  readonly savedAt: string;
}

export class DraftStore {
  constructor(
    private readonly adapter: VaultAdapter,
    private readonly openVaultId: () => string | null,
  ) {}

  /** The path of `locator` inside the open Vault, or the refusal. */
  private pathInOpenVault(locator: string): { vaultId: string; path: string } {
    const vaultId = this.openVaultId();
    if (vaultId === null) throw new DraftRefusal(draftRefusals.noVault);
    const parsed = parseLocator(locator);
    if (parsed.vaultId !== vaultId)
      throw new DraftRefusal(draftRefusals.otherVault(locator, vaultId));
    return parsed;
  }

  async write(draft: DraftWrite): Promise<StoredDraft> {
    const { vaultId, path } = this.pathInOpenVault(draft.locator);
    const stored = await this.adapter.writeRecoveryDraft(vaultId, {
      path,
      tavoId: draft.documentId === "" ? null : draft.documentId,
      baseContentHash: draft.baseDigest,
      markdown: draft.text,
    });
    return {
      locator: formatLocator(vaultId, stored.relativePath),
      documentId: stored.tavoId ?? "",
      baseDigest: stored.baseContentHash,
      draftDigest: stored.recoveryContentHash,
      text: stored.markdown,
      savedAt: stored.savedAt,
    };
  }

  async list(): Promise<StoredDraft[]> {
    const vaultId = this.openVaultId();
    if (vaultId === null) return [];
    return this.listFor(vaultId);
  }

  async listFor(vaultId: string): Promise<StoredDraft[]> {
    const drafts = await this.adapter.listRecoveryDrafts(vaultId);
    return drafts.map((d) => ({
      locator: formatLocator(vaultId, d.relativePath),
      documentId: d.tavoId ?? "",
      baseDigest: d.baseContentHash,
      draftDigest: d.recoveryContentHash,
      text: d.markdown,
      savedAt: d.savedAt,
    }));
  }

  /** Discarding is refused like writing: a path of another Vault must not touch this one. */
  async discard(locator: string): Promise<void> {
    const { vaultId, path } = this.pathInOpenVault(locator);
    await this.adapter.discardRecoveryDraft(vaultId, path);
  }
}
