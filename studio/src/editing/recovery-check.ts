// The check made when a Vault opens: interrupted saves that recovery reports, and recovery
// drafts compared with the files as they are now. A draft whose text is already the file's is
// removed quietly; everything else waits for the writer's decision.

import type { VaultAdapter } from "../vault/adapter";
import { formatLocator, lastSegment } from "../vault/locator";
import type { RecoveryDraft, RecoveryOutcome } from "../vault/wire";
import type { DraftVerdict } from "./messages";

export interface DraftItem {
  readonly locator: string;
  readonly path: string;
  readonly fileName: string;
  readonly verdict: Exclude<DraftVerdict, "already-on-disk">;
  readonly text: string;
}

export interface FindingItem {
  readonly operationId: string;
  readonly path: string;
  readonly fileName: string;
  readonly outcome: RecoveryOutcome;
}

const reportBrand: unique symbol = Symbol("recovery report");

export interface RecoveryReport {
  readonly [reportBrand]: true;
  readonly vaultId: string;
  readonly drafts: readonly DraftItem[];
  readonly findings: readonly FindingItem[];
}

export function isRecoveryReport(value: unknown): value is RecoveryReport {
  return typeof value === "object" && value !== null && reportBrand in value;
}

/** How a draft relates to its file: `digest` is the file's content hash now, null when gone. */
export function draftVerdict(draft: RecoveryDraft, digest: string | null): DraftVerdict {
  if (digest === null) return "detached";
  if (digest === draft.recoveryContentHash) return "already-on-disk";
  if (digest === draft.baseContentHash) return "newer-than-disk";
  return "diverged";
}

/**
 * Runs the check for `vaultId`. It rejects when anything could not be looked at: then nobody
 * knows whether work is waiting, and nothing has been changed.
 */
export async function runRecoveryCheck(
  adapter: VaultAdapter,
  vaultId: string,
): Promise<RecoveryReport> {
  const findings = await adapter.recover(vaultId);
  const drafts = await adapter.listRecoveryDrafts(vaultId);
  const items: DraftItem[] = [];
  for (const draft of drafts) {
    const status = await adapter.documentStatus(vaultId, draft.relativePath);
    const verdict = draftVerdict(draft, status.exists ? status.contentHash : null);
    if (verdict === "already-on-disk") {
      await adapter.discardRecoveryDraft(vaultId, draft.relativePath).catch(() => undefined);
      continue;
    }
    items.push({
      locator: formatLocator(vaultId, draft.relativePath),
      path: draft.relativePath,
      fileName: lastSegment(draft.relativePath),
      verdict,
      text: draft.markdown,
    });
  }
  return {
    [reportBrand]: true,
    vaultId,
    drafts: items,
    findings: findings.map((f) => ({
      operationId: f.operationId,
      path: f.relativePath,
      fileName: lastSegment(f.relativePath),
      outcome: f.outcome,
    })),
  };
}
