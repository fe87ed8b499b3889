// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { failureSentence, wispTexts } from "../../messages";
import type { ThreadTurn } from "../../threads/thread-format";
import { blockSourceWithThread } from "./block-source";
import { wispReading } from "./wisp-reading";

const at = "2026-12-14T02:00:00Z";

function reading(answer: Partial<ThreadTurn>) {
  const thread = {
    schemaVersion: 1 as const,
    threadId: "t20261214020000-1-abcdefgh",
    title: "Q",
    createdAt: at,
    updatedAt: at,
    turns: [
      { id: "q-you", role: "user" as const, lines: ["Q"], at },
      { id: "q-wisp", role: "wisp" as const, lines: ["Part of it."], at, ...answer },
    ],
  };
  const dom = wispReading(blockSourceWithThread("```tavo-wisp\n{}\n```", thread)!);
  return [...dom.querySelectorAll(".wisp-reading__note")].map((note) => note.textContent);
}

describe("a read-only Wisp block", () => {
  it.each([
    ["a complete answer", { outcome: "complete" }, []],
    ["an answer written before it ended", {}, [wispTexts.interruptedReading]],
    ["an interrupted answer", { outcome: "interrupted" }, [wispTexts.interruptedReading]],
    ["a stopped answer", { outcome: "cancelled" }, [wispTexts.stopped]],
    [
      "a failed answer",
      { outcome: "failed", errorCode: "provider_timeout" },
      [failureSentence("provider_timeout")],
    ],
    [
      "an answer gone stale",
      { outcome: "failed", localStatus: "context_stale" },
      [wispTexts.stale],
    ],
  ] as const)("says how %s ended", (_name, answer, notes) => {
    expect(reading(answer as Partial<ThreadTurn>)).toEqual(notes);
  });
});
