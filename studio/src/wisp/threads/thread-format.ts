// The thread as it is written to its store, and its validation on read: a thread that breaks any
// field rule is not shown at all, rather than shown half-understood.

import { isErrorCode, type ErrorCode } from "../contract/errors";
import { isUtcTime, utcTimeValue } from "./time";

export type StoredOutcome = "complete" | "cancelled" | "failed" | "interrupted";

export interface ThreadTurn {
  readonly id: string;
  readonly role: "user" | "wisp";
  readonly lines: readonly string[];
  readonly at: string;
  readonly outcome?: StoredOutcome;
  readonly errorCode?: ErrorCode;
  readonly localStatus?: "context_stale";
}

export interface WispThread {
  readonly schemaVersion: 1;
  readonly threadId: string;
  readonly title: string;
  readonly createdAt: string;
  readonly updatedAt: string;
  readonly turns: readonly ThreadTurn[];
}

const threadIdPattern = /^[A-Za-z0-9._-]{1,128}$/;
const storedOutcomes: readonly string[] = ["complete", "cancelled", "failed", "interrupted"];

export function isThreadId(value: unknown): value is string {
  return typeof value === "string" && threadIdPattern.test(value);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function readTurn(value: unknown): ThreadTurn | null {
  if (!isRecord(value)) return null;
  const { id, role, lines, at, outcome, errorCode, localStatus } = value;
  if (typeof id !== "string" || id.length === 0 || !isUtcTime(at)) return null;
  if (!Array.isArray(lines) || !lines.every((line) => typeof line === "string")) return null;
  const texts = lines as string[];
  if (role === "user") {
    if (texts.length !== 1) return null;
    if ("outcome" in value || "errorCode" in value || "localStatus" in value) return null;
    return { id, role, lines: texts, at };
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
  return turn;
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
  return { schemaVersion: 1, threadId, title, createdAt, updatedAt, turns: read };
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

export function serialiseThread(thread: WispThread): string {
  return JSON.stringify(thread);
}

/** Newest `updatedAt` first; equal times keep their order. */
export function newestFirst(threads: readonly WispThread[]): WispThread[] {
  return [...threads].sort((a, b) => utcTimeValue(b.updatedAt) - utcTimeValue(a.updatedAt));
}
