// Turns as the conversation holds them, and how they are written to and read from a thread.

import type { ErrorCode } from "../contract/errors";
import type { AnsweredBy } from "../model/model-wire";
import type { ExtraFields, ThreadTurn } from "./thread-format";

export type TurnOutcome = "complete" | "cancelled" | "failed" | "interrupted" | "stale";

export interface MemoryTurn {
  readonly id: string;
  readonly role: "you" | "wisp";
  readonly lines: readonly string[];
  /** True while Wisp has not started answering. */
  readonly thinking: boolean;
  /** Null while the answer is still arriving. */
  readonly outcome: TurnOutcome | null;
  readonly errorCode: ErrorCode | null;
  /** The model that took the question; absent for answers written in advance. */
  readonly answeredBy?: AnsweredBy;
  /** Fields of the stored turn this Studio does not know, written back as they were. */
  readonly extra?: ExtraFields;
}

/** Every turn carries `at`, the time of this write. */
export function toThreadTurn(turn: MemoryTurn, at: string): ThreadTurn {
  const kept = turn.extra === undefined ? {} : { extra: turn.extra };
  if (turn.role === "you")
    return { id: turn.id, role: "user", lines: [...turn.lines], at, ...kept };
  const base = {
    id: turn.id,
    role: "wisp" as const,
    lines: [...turn.lines],
    at,
    ...(turn.answeredBy === undefined ? {} : { answeredBy: turn.answeredBy }),
    ...kept,
  };
  if (turn.thinking || turn.outcome === null) return base;
  switch (turn.outcome) {
    case "stale":
      return { ...base, outcome: "failed", localStatus: "context_stale" };
    case "failed":
      return turn.errorCode === null
        ? { ...base, outcome: "failed" }
        : { ...base, outcome: "failed", errorCode: turn.errorCode };
    default:
      return { ...base, outcome: turn.outcome };
  }
}

/** A wisp turn written without an outcome was cut off: it reads as interrupted. */
export function fromThreadTurn(turn: ThreadTurn): MemoryTurn {
  const kept = turn.extra === undefined ? {} : { extra: turn.extra };
  if (turn.role === "user") {
    return {
      id: turn.id,
      role: "you",
      lines: turn.lines,
      thinking: false,
      outcome: null,
      errorCode: null,
      ...kept,
    };
  }
  const stale = turn.outcome === "failed" && turn.localStatus === "context_stale";
  return {
    id: turn.id,
    role: "wisp",
    lines: turn.lines,
    thinking: false,
    outcome: stale ? "stale" : (turn.outcome ?? "interrupted"),
    errorCode: turn.errorCode ?? null,
    ...(turn.answeredBy === undefined ? {} : { answeredBy: turn.answeredBy }),
    ...kept,
  };
}

/** A reply's lines: the text split at blank lines, each part trimmed, empty parts dropped. */
export function replyLines(text: string): string[] {
  return text
    .split(/\r?\n[ \t]*\r?\n/)
    .map((part) => part.trim())
    .filter((part) => part !== "");
}
