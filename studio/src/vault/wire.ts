// Records the native side answers with, read field by field. A record the Studio cannot use at
// all (no Vault id, no path) is refused; every other field falls back to its default.

import {
  isRecord,
  readBoolean,
  readFiniteNumber,
  readNonEmptyString,
  readOneOf,
  readString,
  type JsonRecord,
} from "../shell/fields";
import { VaultOperationError } from "./errors";
import { lastSegment } from "./locator";

export const unreadableAnswer = "The program answered in a form this Studio cannot read.";

function unreadable(): VaultOperationError {
  return new VaultOperationError("unknown_io", unreadableAnswer);
}

function record(value: unknown): JsonRecord {
  if (!isRecord(value)) throw unreadable();
  return value;
}

function list(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

const count = (value: unknown) => {
  const n = readFiniteNumber(value);
  return n !== undefined && n >= 0 ? n : 0;
};

// --- Vaults ------------------------------------------------------------------------------------

export interface VaultDescriptor {
  readonly vaultId: string;
  readonly root: string;
  readonly name: string;
}

export const openOrigins = ["created", "opened", "adopted"] as const;
export type OpenOrigin = (typeof openOrigins)[number];

export interface VaultOpenResult {
  readonly descriptor: VaultDescriptor;
  readonly origin: OpenOrigin;
}

export function readOpenResult(value: unknown): VaultOpenResult {
  const r = record(value);
  const d = record(r["descriptor"]);
  const vaultId = readNonEmptyString(d["vaultId"]);
  const root = readNonEmptyString(d["root"]);
  if (vaultId === undefined || root === undefined) throw unreadable();
  return {
    descriptor: {
      vaultId,
      root,
      name: readNonEmptyString(d["name"]) ?? (lastSegment(root) || root),
    },
    origin: readOneOf(r["origin"], openOrigins) ?? "opened",
  };
}

// --- Library entries ---------------------------------------------------------------------------

export const entryKinds = [
  "markdown",
  "canvas",
  "image",
  "pdf",
  "other-file",
  "folder",
  "unsupported-link",
] as const;
export type EntryKind = (typeof entryKinds)[number];

export interface LibraryEntry {
  readonly path: string;
  readonly name: string;
  readonly kind: EntryKind;
  readonly byteSize: number;
  readonly modifiedAt: number;
  readonly issue?: string;
}

export function isOpenable(entry: LibraryEntry): boolean {
  return entry.kind !== "folder" && entry.kind !== "unsupported-link";
}

/** An entry, or undefined when it names no path. */
export function readEntry(value: unknown): LibraryEntry | undefined {
  if (!isRecord(value)) return undefined;
  const path = readNonEmptyString(value["path"]);
  if (path === undefined) return undefined;
  const issue = readString(value["issue"]);
  return {
    path,
    name: readNonEmptyString(value["name"]) ?? lastSegment(path),
    kind: readOneOf(value["kind"], entryKinds) ?? "other-file",
    byteSize: count(value["byteSize"]),
    modifiedAt: count(value["modifiedAt"]),
    ...(issue === undefined ? {} : { issue }),
  };
}

export function readRequiredEntry(value: unknown): LibraryEntry {
  const entry = readEntry(value);
  if (entry === undefined) throw unreadable();
  return entry;
}

export interface ScanResult {
  readonly vaultId: string;
  readonly entries: readonly LibraryEntry[];
  readonly truncated: boolean;
}

export function readScan(value: unknown): ScanResult {
  const r = record(value);
  return {
    vaultId: readString(r["vaultId"]) ?? "",
    entries: list(r["entries"]).flatMap((item) => readEntry(item) ?? []),
    truncated: readBoolean(r["truncated"]) ?? false,
  };
}

export interface FolderListing {
  readonly path: string;
  readonly entries: readonly LibraryEntry[];
}

export function readFolderListing(value: unknown): FolderListing {
  const r = record(value);
  return {
    path: readString(r["path"]) ?? "",
    entries: list(r["entries"]).flatMap((item) => readEntry(item) ?? []),
  };
}

// --- Documents ---------------------------------------------------------------------------------

export interface DocumentRead {
  readonly content: string;
  readonly contentHash: string;
  readonly tavoId: string | null;
}

export function readDocument(value: unknown): DocumentRead {
  const r = record(value);
  const content = readString(r["content"]);
  const contentHash = readNonEmptyString(r["contentHash"]);
  if (content === undefined || contentHash === undefined) throw unreadable();
  return { content, contentHash, tavoId: readNonEmptyString(r["tavoId"]) ?? null };
}

export interface DocumentStatus {
  readonly exists: boolean;
  readonly contentHash: string | null;
}

export function readDocumentStatus(value: unknown): DocumentStatus {
  const r = record(value);
  const exists = readBoolean(r["exists"]) ?? false;
  return { exists, contentHash: exists ? (readNonEmptyString(r["contentHash"]) ?? null) : null };
}

export interface SaveResult {
  readonly contentHash: string;
  readonly modifiedAt: number;
  readonly byteSize: number;
}

export function readSaveResult(value: unknown): SaveResult {
  const r = record(value);
  const contentHash = readNonEmptyString(r["contentHash"]);
  if (contentHash === undefined) throw unreadable();
  return { contentHash, modifiedAt: count(r["modifiedAt"]), byteSize: count(r["byteSize"]) };
}

export const recoveryOutcomes = [
  "already-committed",
  "completed-before-crash",
  "never-replaced",
  "diverged-requires-choice",
  "detached",
] as const;
export type RecoveryOutcome = (typeof recoveryOutcomes)[number];

export interface RecoveryFinding {
  readonly operationId: string;
  readonly relativePath: string;
  readonly outcome: RecoveryOutcome;
}

export function readRecovery(value: unknown): readonly RecoveryFinding[] {
  return list(record(value)["findings"]).flatMap((item) => {
    if (!isRecord(item)) return [];
    const relativePath = readNonEmptyString(item["relativePath"]);
    const outcome = readOneOf(item["outcome"], recoveryOutcomes);
    if (relativePath === undefined || outcome === undefined) return [];
    return [{ operationId: readString(item["operationId"]) ?? "", relativePath, outcome }];
  });
}

export interface RecoveryDraft {
  readonly relativePath: string;
  readonly tavoId: string | null;
  readonly baseContentHash: string;
  readonly recoveryContentHash: string;
  readonly markdown: string;
  readonly savedAt: string;
}

export function readDraft(value: unknown, fallbackPath = ""): RecoveryDraft | undefined {
  if (!isRecord(value)) return undefined;
  const relativePath = readNonEmptyString(value["relativePath"]) ?? fallbackPath;
  const markdown = readString(value["markdown"]);
  if (relativePath === "" || markdown === undefined) return undefined;
  return {
    relativePath,
    tavoId: readNonEmptyString(value["tavoId"]) ?? null,
    baseContentHash: readString(value["baseContentHash"]) ?? "",
    recoveryContentHash: readString(value["recoveryContentHash"]) ?? "",
    markdown,
    savedAt: readString(value["savedAt"]) ?? "",
  };
}

export function readDrafts(value: unknown): readonly RecoveryDraft[] {
  return list(value).flatMap((item) => readDraft(item) ?? []);
}

// --- Export and threads ------------------------------------------------------------------------

export const exportModes = ["portable-vault", "plain-content"] as const;
export type ExportMode = (typeof exportModes)[number];

export interface SkippedItem {
  readonly reason: string;
  readonly path: string;
}

export interface ExportResult {
  readonly destination: string;
  readonly filesCopied: number;
  readonly skipped: readonly SkippedItem[];
}

export function readExport(value: unknown): ExportResult {
  const r = record(value);
  return {
    destination: readString(r["destination"]) ?? "",
    filesCopied: count(r["filesCopied"]),
    skipped: list(r["skipped"]).flatMap((item) => {
      if (!isRecord(item)) return [];
      const path = readString(item["path"]);
      return path === undefined ? [] : [{ reason: readString(item["reason"]) ?? "", path }];
    }),
  };
}

export interface StoredThread {
  readonly threadId: string;
  readonly json: string;
}

export function readThreads(value: unknown): readonly StoredThread[] {
  return list(value).flatMap((item) => {
    if (!isRecord(item)) return [];
    const threadId = readNonEmptyString(item["threadId"]);
    const json = readString(item["json"]);
    return threadId === undefined || json === undefined ? [] : [{ threadId, json }];
  });
}

/** The bytes of a Base64 text the native side answered with. */
export function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
