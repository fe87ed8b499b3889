// The thread as it is written to its store, and its validation on read: a thread that breaks any
// field rule is not shown at all, rather than shown half-understood. Fields this Studio does not
// know are carried along untouched, so rewriting a thread never loses what a newer one wrote.

import { isErrorCode, type ErrorCode } from "../contract/errors";
import { readAnsweredBy, type AnsweredBy } from "../model/model-wire";
import { isUtcTime, utcTimeValue } from "./time";

/** Fields of a stored object this Studio does not read, exactly as they were. */
export type ExtraFields = Readonly<Record<string, unknown>>;

export type StoredOutcome = "complete" | "cancelled" | "failed" | "interrupted";

export interface ThreadTurn {
  readonly id: string;
  readonly role: "user" | "wisp";
  readonly lines: readonly string[];
  readonly at: string;
  readonly outcome?: StoredOutcome;
  readonly errorCode?: ErrorCode;
  readonly localStatus?: "context_stale";
  /** The model that answered a wisp turn; absent for answers written in advance. */
  readonly answeredBy?: AnsweredBy;
  readonly extra?: ExtraFields;
}

export interface WispThread {
  readonly schemaVersion: 1;
  readonly threadId: string;
  readonly title: string;
  readonly createdAt: string;
  readonly updatedAt: string;
  readonly turns: readonly ThreadTurn[];
  readonly extra?: ExtraFields;
}

const threadIdPattern = /^[A-Za-z0-9._-]{1,128}$/;
const storedOutcomes: readonly string[] = ["complete", "cancelled", "failed", "interrupted"];

export function isThreadId(value: unknown): value is string {
  return typeof value === "string" && threadIdPattern.test(value);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const threadFields = ["schemaVersion", "threadId", "title", "createdAt", "updatedAt", "turns"];
const turnFields = [
  "id",
  "role",
  "lines",
  "at",
  "outcome",
  "errorCode",
  "localStatus",
  "answeredBy",
];
const wispOnlyFields = ["outcome", "errorCode", "localStatus", "answeredBy"];

function extraFields(value: Record<string, unknown>, known: readonly string[]) {
  const extra = Object.entries(value).filter(([key]) => !known.includes(key));
  // `fromEntries` defines each key as the object's own, a "__proto__" key included.
  return extra.length === 0 ? undefined : (Object.fromEntries(extra) as ExtraFields);
}

function withExtra<T extends object>(known: T, extra: ExtraFields | undefined): T {
  return extra === undefined ? known : { ...known, extra };
}

function readTurn(value: unknown): ThreadTurn | null {
  if (!isRecord(value)) return null;
  const { id, role, lines, at, outcome, errorCode, localStatus } = value;
  if (typeof id !== "string" || id.length === 0 || !isUtcTime(at)) return null;
  if (!Array.isArray(lines) || !lines.every((line) => typeof line === "string")) return null;
  const texts = lines as string[];
  const extra = extraFields(value, turnFields);
  if (role === "user") {
    if (texts.length !== 1) return null;
    if (wispOnlyFields.some((field) => field in value)) return null;
    return withExtra<ThreadTurn>({ id, role, lines: texts, at }, extra);
  }
  if (role !== "wisp") return null;
  const turn: { -readonly [K in keyof ThreadTurn]: ThreadTurn[K] } = { id, role, lines: texts, at };
  if ("outcome" in value) {
    if (typeof outcome !== "string" || !storedOutcomes.includes(outcome)) return null;
    turn.outcome = outcome as StoredOutcome;
  }
  if ("errorCode" in value) {
    if (turn.outcome !== "failed" || !isErrorCode(errorCode)) return null;
    turn.errorCode = errorCode;
  }
  if ("localStatus" in value) {
    if (turn.outcome !== "failed" || localStatus !== "context_stale") return null;
    turn.localStatus = localStatus;
  }
  if ("answeredBy" in value) {
    const answeredBy = readAnsweredBy(value["answeredBy"]);
    if (answeredBy === null) return null;
    turn.answeredBy = answeredBy;
  }
  return withExtra(turn, extra);
}

/** The thread in `value`, or null when any rule fails. */
export function readThread(value: unknown): WispThread | null {
  if (!isRecord(value)) return null;
  const { schemaVersion, threadId, title, createdAt, updatedAt, turns } = value;
  if (schemaVersion !== 1 || !isThreadId(threadId) || typeof title !== "string") return null;
  if (!isUtcTime(createdAt) || !isUtcTime(updatedAt) || !Array.isArray(turns)) return null;
  const read: ThreadTurn[] = [];
  const ids = new Set<string>();
  for (const item of turns) {
    const turn = readTurn(item);
    if (turn === null || ids.has(turn.id)) return null;
    ids.add(turn.id);
    read.push(turn);
  }
  return withExtra(
    { schemaVersion: 1 as const, threadId, title, createdAt, updatedAt, turns: read },
    extraFields(value, threadFields),
  );
}

/** Parses a stored thread's text; it must be valid and carry the id it was listed under. */
export function parseThread(json: string, listedId: string): WispThread | null {
  let value: unknown;
  try {
    value = JSON.parse(json);
  } catch {
    return null;
  }
  const thread = readThread(value);
  return thread !== null && thread.threadId === listedId ? thread : null;
}

/** A turn as it is stored: the kept fields first, then the known ones as they are now. */
function storedTurn({ extra, ...known }: ThreadTurn): Record<string, unknown> {
  return { ...extra, ...known };
}

/** The thread as it is stored, with every field it was read with that this Studio does not know. */
export function storedThread({ extra, turns, ...known }: WispThread): Record<string, unknown> {
  return { ...extra, ...known, turns: turns.map(storedTurn) };
}

export function serialiseThread(thread: WispThread): string {
  return JSON.stringify(storedThread(thread));
}

/** Newest `updatedAt` first; equal times keep their order. */
export function newestFirst(threads: readonly WispThread[]): WispThread[] {
  return [...threads].sort((a, b) => utcTimeValue(b.updatedAt) - utcTimeValue(a.updatedAt));
}
