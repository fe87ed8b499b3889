// The shapes the sync commands answer with, read field by field with a default per field, and
// the failure every rejected sync command turns into: a code and the sentence for the writer.

import {
  isRecord,
  readBoolean,
  readFiniteNumber,
  readOneOf,
  readString,
  type JsonRecord,
} from "../shell/fields";
import { syncSettingsTexts } from "./messages";

export const passwordKeeps = ["keyring", "session", "none"] as const;
export type PasswordKept = (typeof passwordKeeps)[number];

export interface SyncSetup {
  readonly configured: boolean;
  readonly serverAddress: string;
  readonly userName: string;
  readonly remoteFolder: string;
  readonly deviceName: string;
  readonly intervalMinutes: number;
  readonly enabled: boolean;
  readonly paused: boolean;
  readonly passwordKept: PasswordKept;
  readonly defaultDeviceName: string;
}

export const syncPhases = ["off", "idle", "syncing", "offline", "paused", "attention"] as const;
export type SyncPhase = (typeof syncPhases)[number];

export type AttentionItem =
  | {
      readonly id: string;
      readonly kind: "conflict";
      readonly path: string;
      readonly copyPath: string;
      readonly message: string;
    }
  | {
      readonly id: string;
      readonly kind: "deletions";
      readonly count: number;
      readonly message: string;
    }
  | {
      readonly id: string;
      readonly kind: "failure";
      readonly code: string;
      readonly message: string;
      readonly canCreateFolder: boolean;
    };

export interface SyncStatus {
  readonly vaultId: string;
  readonly configured: boolean;
  readonly enabled: boolean;
  readonly paused: boolean;
  readonly phase: SyncPhase;
  readonly lastSyncedAt: number | null;
  readonly progress: { readonly done: number; readonly total: number } | null;
  readonly retryAt: number | null;
  readonly attention: readonly AttentionItem[];
}

export const historyActions = [
  "uploaded",
  "downloaded",
  "merged",
  "conflict",
  "restored",
  "deleted",
  "moved",
] as const;
export type HistoryAction = (typeof historyActions)[number];

export interface SyncHistoryEntry {
  readonly at: number;
  readonly action: HistoryAction;
  readonly path: string;
  readonly detail: string;
}

export interface ConnectionTest {
  readonly ok: boolean;
  readonly code: string;
  readonly message: string;
  readonly canCreateFolder: boolean;
}

export interface RemoteFolders {
  readonly folder: string;
  readonly folders: readonly string[];
}

/** A rejected sync command: its code and the complete sentence meant for the writer. */
export class SyncFailure extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
    this.name = "SyncFailure";
  }
}

const text = (value: unknown) => readString(value) ?? "";
const record = (value: unknown): JsonRecord => (isRecord(value) ? value : {});
const nullableTime = (value: unknown) => {
  const n = readFiniteNumber(value);
  return n === undefined ? null : n;
};
const count = (value: unknown) => {
  const n = readFiniteNumber(value);
  return n === undefined || n < 0 ? 0 : Math.floor(n);
};

/**
 * Any rejection as a SyncFailure. The sync commands reject with `{code, message}`; a Vault
 * error record carries `detail` instead, and a bad argument is a bare text. Whatever arrives,
 * the writer reads a sentence.
 */
export function readFailure(reason: unknown): SyncFailure {
  if (reason instanceof SyncFailure) return reason;
  if (isRecord(reason)) {
    const code = readString(reason["code"]) ?? "unknown";
    const sentence = readString(reason["message"]) ?? readString(reason["detail"]) ?? "";
    return new SyncFailure(code, sentence.length > 0 ? sentence : syncSettingsTexts.failed);
  }
  if (reason instanceof Error && reason.message.length > 0)
    return new SyncFailure("unknown", reason.message);
  if (typeof reason === "string" && reason.length > 0) return new SyncFailure("unknown", reason);
  return new SyncFailure("unknown", syncSettingsTexts.failed);
}

export function readSetup(value: unknown): SyncSetup {
  const r = record(value);
  const interval = readFiniteNumber(r["intervalMinutes"]);
  return {
    configured: readBoolean(r["configured"]) ?? false,
    serverAddress: text(r["serverAddress"]),
    userName: text(r["userName"]),
    remoteFolder: text(r["remoteFolder"]),
    deviceName: text(r["deviceName"]),
    intervalMinutes: interval !== undefined && interval > 0 ? interval : 15,
    enabled: readBoolean(r["enabled"]) ?? false,
    paused: readBoolean(r["paused"]) ?? false,
    passwordKept: readOneOf(r["passwordKept"], passwordKeeps) ?? "none",
    defaultDeviceName: text(r["defaultDeviceName"]),
  };
}

function readAttentionItem(value: unknown): AttentionItem | undefined {
  if (!isRecord(value)) return undefined;
  const id = readString(value["id"]);
  if (id === undefined || id.length === 0) return undefined;
  const message = text(value["message"]);
  switch (value["kind"]) {
    case "conflict": {
      const path = readString(value["path"]);
      const copyPath = readString(value["copyPath"]);
      // Without both files there is nothing to compare; such an item cannot be acted on.
      if (!path || !copyPath) return undefined;
      return { id, kind: "conflict", path, copyPath, message };
    }
    case "deletions":
      return { id, kind: "deletions", count: count(value["count"]), message };
    case "failure":
      return {
        id,
        kind: "failure",
        code: text(value["code"]),
        message,
        canCreateFolder: readBoolean(value["canCreateFolder"]) ?? false,
      };
    default:
      return undefined;
  }
}

export function readStatus(value: unknown): SyncStatus {
  const r = record(value);
  const progress = isRecord(r["progress"])
    ? { done: count(r["progress"]["done"]), total: count(r["progress"]["total"]) }
    : null;
  const attention = Array.isArray(r["attention"]) ? r["attention"] : [];
  return {
    vaultId: text(r["vaultId"]),
    configured: readBoolean(r["configured"]) ?? false,
    enabled: readBoolean(r["enabled"]) ?? false,
    paused: readBoolean(r["paused"]) ?? false,
    phase: readOneOf(r["phase"], syncPhases) ?? "off",
    lastSyncedAt: nullableTime(r["lastSyncedAt"]),
    progress: progress !== null && progress.total > 0 ? progress : null,
    retryAt: nullableTime(r["retryAt"]),
    attention: attention.flatMap((item) => readAttentionItem(item) ?? []),
  };
}

export function readHistory(value: unknown): readonly SyncHistoryEntry[] {
  const entries = record(value)["entries"];
  if (!Array.isArray(entries)) return [];
  return entries.flatMap((item): SyncHistoryEntry[] => {
    if (!isRecord(item)) return [];
    const action = readOneOf(item["action"], historyActions);
    const path = readString(item["path"]);
    if (action === undefined || path === undefined) return [];
    return [{ at: readFiniteNumber(item["at"]) ?? 0, action, path, detail: text(item["detail"]) }];
  });
}

export function readConnectionTest(value: unknown): ConnectionTest {
  const r = record(value);
  const ok = readBoolean(r["ok"]) ?? false;
  return {
    ok,
    code: text(r["code"]),
    message: text(r["message"]) || (ok ? "" : syncSettingsTexts.failed),
    canCreateFolder: !ok && (readBoolean(r["canCreateFolder"]) ?? false),
  };
}

export function readRemoteFolders(value: unknown, asked: string): RemoteFolders {
  const r = record(value);
  const folders = Array.isArray(r["folders"])
    ? r["folders"].filter((name): name is string => typeof name === "string" && name.length > 0)
    : [];
  return { folder: readString(r["folder"]) ?? asked, folders };
}
