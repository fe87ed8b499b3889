// The session's road to the Vault: reading a document, saving it against the hash it was based
// on (an outside change is looked up and reported as a conflict), its current digest, and the
// change events of its file. Failures become the save reasons the interface explains.

import type { VaultAdapter } from "../vault/adapter";
import type { VaultChangeEvents } from "../vault/change-events";
import { normaliseRejection, type VaultErrorCode } from "../vault/errors";
import { parseLocator } from "../vault/locator";
import type { Unsubscribe } from "../vault/transport";
import type { FailureReason, OpenedDocument, PersistenceSnapshot, SaveOutcome } from "./save-types";

const reasonByCode: Partial<Record<VaultErrorCode, FailureReason>> = {
  permission_denied: "permission-denied",
  read_only_filesystem: "permission-denied",
  disk_full: "disk-full",
  not_found: "not-found",
  vault_locked: "locked",
  vault_unavailable: "unavailable",
  path_invalid: "unavailable",
  path_escapes_vault: "unavailable",
  identity_collision: "unavailable",
  unsupported_filesystem: "unavailable",
};

/** The save reason of any failure: a Vault error by its code, anything else "unknown". */
export function failureReason(error: unknown): FailureReason {
  const normalised = normaliseRejection(error);
  return reasonByCode[normalised.code] ?? "unknown";
}

/** "op-" + the time in base 36 + "-" + a counter (from 1, per window) in base 36. */
export class OperationIds {
  private counter = 0;

  constructor(private readonly now: () => number = () => Date.now()) {}

  next(): string {
    this.counter += 1;
    return `op-${Math.floor(this.now()).toString(36)}-${this.counter.toString(36)}`;
  }
}

export class DocumentPersistence {
  constructor(
    private readonly adapter: VaultAdapter,
    private readonly changes: VaultChangeEvents | null,
    private readonly operationIds: OperationIds = new OperationIds(),
  ) {}

  async open(locator: string): Promise<OpenedDocument> {
    const { vaultId, path } = parseLocator(locator);
    const read = await this.adapter.readDocument(vaultId, path);
    return { text: read.content, digest: read.contentHash, documentId: read.tavoId ?? "" };
  }

  async save(
    locator: string,
    snapshot: PersistenceSnapshot,
    expectedBaseHash: string | null,
  ): Promise<SaveOutcome> {
    if (expectedBaseHash === null || expectedBaseHash === "")
      return { kind: "failed", reason: "not-found" };
    const { vaultId, path } = parseLocator(locator);
    try {
      const result = await this.adapter.saveDocument(vaultId, {
        relativePath: path,
        expectedBaseHash,
        markdown: snapshot.text,
        operationId: this.operationIds.next(),
      });
      return { kind: "saved", digest: result.contentHash };
    } catch (error) {
      const normalised = normaliseRejection(error);
      if (normalised.code !== "external_modification")
        return { kind: "failed", reason: failureReason(normalised) };
    }
    try {
      const status = await this.adapter.documentStatus(vaultId, path);
      if (status.contentHash !== null)
        return { kind: "conflict", storedDigest: status.contentHash };
    } catch {
      // Falls through: the conflict cannot be described without the hash now on disk.
    }
    return { kind: "failed", reason: "unknown" };
  }

  /** The file's content hash now, or null when it does not exist. Rejects when unknown. */
  async currentDigest(locator: string): Promise<string | null> {
    const { vaultId, path } = parseLocator(locator);
    const status = await this.adapter.documentStatus(vaultId, path);
    return status.exists ? status.contentHash : null;
  }

  /** Calls `onChange` for every change event of this file, and when the watcher overflowed. */
  watch(locator: string, onChange: () => void): Unsubscribe {
    return this.changes?.subscribe(locator, () => onChange()) ?? (() => {});
  }
}
