// The adapter over the sync state commands. The sync engine itself runs on the native side and
// keeps its state through the same library calls, so the Studio has no use for these commands
// today; the wire shapes are kept exact for tools and tests that read the state.

import {
  isRecord,
  readBoolean,
  readFiniteNumber,
  readString,
  type JsonRecord,
} from "../shell/fields";
import type { VaultAdapter } from "./adapter";

export interface AcknowledgedRevision {
  readonly remoteRevisionId: string;
  readonly baseContentHash: string | null;
  readonly basePath: string;
}

export interface SyncEntry {
  readonly entryId: string;
  readonly logicalId: string | null;
  readonly relativePath: string;
  readonly kind: string;
  readonly contentHash: string | null;
  readonly byteSize: number;
  readonly modifiedAt: number;
  readonly deletedLocally: boolean;
  readonly acknowledged?: AcknowledgedRevision;
}

export interface SyncCommit {
  readonly clientCommitId: string;
  readonly entryId: string;
  readonly createdAt: string;
  readonly operationKind: string;
  readonly state: string;
  readonly attemptCount: number;
  readonly payload: unknown;
}

export interface SyncSnapshot {
  readonly schemaVersion: number;
  readonly rebuilt: boolean;
  readonly vaultState: unknown;
  readonly entries: readonly SyncEntry[];
  readonly commits: readonly SyncCommit[];
}

export interface SyncApply {
  readonly vaultState: unknown;
  readonly entries: readonly SyncEntry[];
  readonly commits: readonly SyncCommit[];
  readonly removeCommitIds: readonly string[];
  readonly removeEntryIds: readonly string[];
}

const nullableText = (value: unknown) => readString(value) ?? null;
const number = (value: unknown) => readFiniteNumber(value) ?? 0;

function readSyncEntry(value: unknown): SyncEntry | undefined {
  if (!isRecord(value)) return undefined;
  const entryId = readString(value["entryId"]);
  if (entryId === undefined) return undefined;
  const remoteRevisionId = readString(value["remoteRevisionId"]);
  const basePath = readString(value["basePath"]);
  const entry: SyncEntry = {
    entryId,
    logicalId: nullableText(value["logicalId"]),
    relativePath: readString(value["relativePath"]) ?? "",
    kind: readString(value["kind"]) ?? "",
    contentHash: nullableText(value["contentHash"]),
    byteSize: number(value["byteSize"]),
    modifiedAt: number(value["modifiedAt"]),
    deletedLocally: readBoolean(value["deletedLocally"]) ?? false,
  };
  // The acknowledged revision exists only when both its revision and its base path are known.
  if (remoteRevisionId === undefined || basePath === undefined) return entry;
  return {
    ...entry,
    acknowledged: {
      remoteRevisionId,
      baseContentHash: nullableText(value["baseContentHash"]),
      basePath,
    },
  };
}

function readSyncCommit(value: unknown): SyncCommit | undefined {
  if (!isRecord(value)) return undefined;
  const clientCommitId = readString(value["clientCommitId"]);
  const payloadText = readString(value["payload"]);
  if (clientCommitId === undefined || payloadText === undefined) return undefined;
  let payload: unknown;
  try {
    payload = JSON.parse(payloadText);
  } catch {
    return undefined;
  }
  return {
    clientCommitId,
    entryId: readString(value["entryId"]) ?? "",
    createdAt: readString(value["createdAt"]) ?? "",
    operationKind: readString(value["operationKind"]) ?? "",
    state: readString(value["state"]) ?? "",
    attemptCount: number(value["attemptCount"]),
    payload,
  };
}

export function readSyncSnapshot(value: unknown): SyncSnapshot {
  const r: JsonRecord = isRecord(value) ? value : {};
  const list = (v: unknown) => (Array.isArray(v) ? v : []);
  return {
    schemaVersion: number(r["schemaVersion"]),
    rebuilt: readBoolean(r["rebuilt"]) ?? false,
    vaultState: r["vaultState"] ?? null,
    entries: list(r["entries"]).flatMap((item) => readSyncEntry(item) ?? []),
    commits: list(r["commits"]).flatMap((item) => readSyncCommit(item) ?? []),
  };
}

export function writeSyncApply(input: SyncApply): Record<string, unknown> {
  return {
    vaultState: input.vaultState ?? null,
    entries: input.entries.map(({ acknowledged, ...entry }) => ({
      ...entry,
      remoteRevisionId: acknowledged?.remoteRevisionId ?? null,
      baseContentHash: acknowledged?.baseContentHash ?? null,
      basePath: acknowledged?.basePath ?? null,
    })),
    commits: input.commits.map((commit) => ({
      ...commit,
      payload: JSON.stringify(commit.payload),
    })),
    removeCommitIds: [...input.removeCommitIds],
    removeEntryIds: [...input.removeEntryIds],
  };
}

export class SyncAdapter {
  constructor(private readonly adapter: VaultAdapter) {}

  async read(vaultId: string): Promise<SyncSnapshot> {
    return readSyncSnapshot(await this.adapter.call("sync_state_read", { vaultId }));
  }

  async apply(vaultId: string, input: SyncApply): Promise<void> {
    await this.adapter.call("sync_state_apply", { vaultId, input: writeSyncApply(input) });
  }

  async reset(vaultId: string): Promise<void> {
    await this.adapter.call("sync_state_reset", { vaultId });
  }

  async deviceId(): Promise<string> {
    return readString(await this.adapter.call("sync_device_id")) ?? "";
  }
}
