import { describe, expect, it } from "vitest";
import { readBlockThread, writeBlockThread } from "./block-thread";
import {
  newestFirst,
  parseThread,
  readThread,
  serialiseThread,
  type WispThread,
} from "./thread-format";
import { fromThreadTurn, replyLines, toThreadTurn, type MemoryTurn } from "./turns";

const at = "2026-03-01T10:00:00Z";

function thread(change: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    schemaVersion: 1,
    threadId: "t20260301100000-1-abcdefgh",
    title: "A question",
    createdAt: at,
    updatedAt: at,
    turns: [
      { id: "q1-you", role: "user", lines: ["Why?"], at },
      { id: "q1-wisp", role: "wisp", lines: ["Because."], at, outcome: "complete" },
    ],
    ...change,
  };
}

function withTurn(turn: Record<string, unknown>): Record<string, unknown> {
  return thread({ turns: [{ id: "q1-you", role: "user", lines: ["Why?"], at }, turn] });
}

const wisp = { id: "q1-wisp", role: "wisp", lines: ["x"], at };
const answeredBy = { model: "steady", route: "this_computer", host: "127.0.0.1:11434" };

describe("reading a stored thread", () => {
  it("accepts a well-formed thread, with fractions of 1 to 9 digits", () => {
    expect(readThread(thread())).not.toBeNull();
    expect(readThread(thread({ updatedAt: "2026-03-01T10:00:00.5Z" }))).not.toBeNull();
    expect(readThread(thread({ updatedAt: "2026-03-01T10:00:00.123456789Z" }))).not.toBeNull();
    expect(
      readThread(withTurn({ ...wisp, outcome: "failed", errorCode: "internal" })),
    ).not.toBeNull();
    expect(
      readThread(withTurn({ ...wisp, outcome: "failed", localStatus: "context_stale" })),
    ).not.toBeNull();
    expect(readThread(withTurn({ ...wisp }))).not.toBeNull();
    expect(readThread(withTurn({ ...wisp, outcome: "complete", answeredBy }))).not.toBeNull();
  });

  const broken: [string, Record<string, unknown>][] = [
    ["schema version 2", thread({ schemaVersion: 2 })],
    ["thread id with a slash", thread({ threadId: "a/b" })],
    ["thread id of 129 characters", thread({ threadId: "t".repeat(129) })],
    ["empty thread id", thread({ threadId: "" })],
    ["title not text", thread({ title: 3 })],
    ["time without Z", thread({ createdAt: "2026-03-01T10:00:00" })],
    ["time with an offset", thread({ updatedAt: "2026-03-01T10:00:00+00:00" })],
    ["fraction of 10 digits", thread({ updatedAt: "2026-03-01T10:00:00.1234567890Z" })],
    ["month 13", thread({ createdAt: "2026-13-01T10:00:00Z" })],
    ["turns not an array", thread({ turns: {} })],
    [
      "user turn with two lines",
      thread({ turns: [{ id: "q1-you", role: "user", lines: ["a", "b"], at }] }),
    ],
    ["user turn with no line", thread({ turns: [{ id: "q1-you", role: "user", lines: [], at }] })],
    [
      "user turn with an outcome",
      thread({ turns: [{ id: "q1-you", role: "user", lines: ["a"], at, outcome: "complete" }] }),
    ],
    ["empty turn id", withTurn({ ...wisp, id: "" })],
    ["duplicate turn ids", withTurn({ ...wisp, id: "q1-you" })],
    ["unknown role", withTurn({ ...wisp, role: "assistant" })],
    ["line not text", withTurn({ ...wisp, lines: [1] })],
    ["turn without time", withTurn({ ...wisp, at: undefined })],
    ["unknown outcome", withTurn({ ...wisp, outcome: "stale" })],
    [
      "error code without failed",
      withTurn({ ...wisp, outcome: "complete", errorCode: "internal" }),
    ],
    ["unknown error code", withTurn({ ...wisp, outcome: "failed", errorCode: "boom" })],
    ["local status without failed", withTurn({ ...wisp, localStatus: "context_stale" })],
    ["unknown local status", withTurn({ ...wisp, outcome: "failed", localStatus: "stale" })],
    [
      "a question with a model",
      thread({ turns: [{ id: "q1-you", role: "user", lines: ["a"], at, answeredBy }] }),
    ],
    ["a model that is not a record", withTurn({ ...wisp, answeredBy: "steady" })],
    ["a model with an empty name", withTurn({ ...wisp, answeredBy: { ...answeredBy, model: "" } })],
    [
      "a model name of 257 characters",
      withTurn({ ...wisp, answeredBy: { ...answeredBy, model: "m".repeat(257) } }),
    ],
    [
      "a model name with a line break",
      withTurn({ ...wisp, answeredBy: { ...answeredBy, model: "a\nb" } }),
    ],
    [
      "a model on an unknown route",
      withTurn({ ...wisp, answeredBy: { ...answeredBy, route: "cloud" } }),
    ],
    ["a model without a host", withTurn({ ...wisp, answeredBy: { model: "m", route: "service" } })],
    ["a model with a field more", withTurn({ ...wisp, answeredBy: { ...answeredBy, plan: "x" } })],
  ];
  it.each(broken)("ignores a thread with %s", (_name, value) => {
    expect(readThread(value)).toBeNull();
  });

  it("ignores text that is not JSON and a thread listed under another id", () => {
    const json = JSON.stringify(thread());
    expect(parseThread(json, "t20260301100000-1-abcdefgh")).not.toBeNull();
    expect(parseThread(json, "t20260301100000-1-zzzzzzzz")).toBeNull();
    expect(parseThread("{", "t20260301100000-1-abcdefgh")).toBeNull();
  });

  it("sorts by the time last written, newest first, comparing times not text", () => {
    const make = (threadId: string, updatedAt: string) =>
      readThread(thread({ threadId, updatedAt })) as WispThread;
    const sorted = newestFirst([
      make("a", "2026-03-01T10:00:00Z"),
      make("b", "2026-03-01T10:00:00.5Z"),
      make("c", "2026-02-28T23:59:59Z"),
    ]);
    expect(sorted.map((t) => t.threadId)).toEqual(["b", "a", "c"]);
  });
});

describe("fields this Studio does not know", () => {
  // A thread as a newer TAVO might write it: a field on the thread, on a question and on an answer.
  const newer = thread({
    topic: { colour: "blue" },
    turns: [
      { id: "q1-you", role: "user", lines: ["Why?"], at, pinned: true },
      {
        id: "q1-wisp",
        role: "wisp",
        lines: ["Because."],
        at,
        outcome: "complete",
        answeredBy,
        tokens: { in: 10, out: 3 },
      },
    ],
  });

  it("are kept through reading and writing, with the model that answered", () => {
    const read = readThread(newer)!;
    expect(read).not.toBeNull();
    expect(JSON.parse(serialiseThread(read))).toEqual(newer);
    // The same through a conversation's memory of its turns, rewritten at a later time.
    const later = "2026-03-02T09:00:00Z";
    const rewritten: WispThread = {
      ...read,
      updatedAt: later,
      turns: read.turns.map((t) => toThreadTurn(fromThreadTurn(t), later)),
    };
    const stored = JSON.parse(serialiseThread(rewritten));
    expect(stored.topic).toEqual({ colour: "blue" });
    expect(stored.turns[0]).toEqual({
      id: "q1-you",
      role: "user",
      lines: ["Why?"],
      at: later,
      pinned: true,
    });
    expect(stored.turns[1]).toMatchObject({ answeredBy, tokens: { in: 10, out: 3 }, at: later });
  });

  it("are kept in a block's thread, beside the block's own fields", () => {
    const read = readThread(newer)!;
    const block = writeBlockThread(JSON.stringify({ title: "Notes", thread: {} }), read);
    expect(JSON.parse(block)).toEqual({ title: "Notes", thread: newer });
    expect(readBlockThread(block)).toEqual(read);
  });

  it("never let a stored field take the place of one this Studio writes", () => {
    // "__proto__" is an ordinary key in JSON; kept, it must not become the object's prototype.
    const json = `{"schemaVersion":1,"threadId":"t1","title":"T","createdAt":"${at}","updatedAt":"${at}","turns":[],"__proto__":{"title":"Hijacked"}}`;
    const read = parseThread(json, "t1")!;
    expect(read.title).toBe("T");
    const again = JSON.parse(serialiseThread({ ...read, title: "New" }));
    expect(again.title).toBe("New");
    expect(Object.getOwnPropertyNames(again)).toContain("__proto__");
  });
});

describe("turns in memory and as written", () => {
  const turn = (change: Partial<MemoryTurn>): MemoryTurn => ({
    id: "q1-wisp",
    role: "wisp",
    lines: ["Some text"],
    thinking: false,
    outcome: null,
    errorCode: null,
    ...change,
  });
  const written = "2026-03-01T12:00:00Z";

  const cases: [string, MemoryTurn, Record<string, unknown>][] = [
    [
      "question",
      turn({ id: "q1-you", role: "you", lines: ["Why?"] }),
      { id: "q1-you", role: "user", lines: ["Why?"], at: written },
    ],
    [
      "thinking answer has no outcome",
      turn({ lines: [], thinking: true }),
      { id: "q1-wisp", role: "wisp", lines: [], at: written },
    ],
    [
      "stale answer is failed with a local status",
      turn({ outcome: "stale" }),
      {
        ...wisp,
        lines: ["Some text"],
        at: written,
        outcome: "failed",
        localStatus: "context_stale",
      },
    ],
    [
      "failed answer keeps its code",
      turn({ outcome: "failed", errorCode: "provider_timeout" }),
      {
        ...wisp,
        lines: ["Some text"],
        at: written,
        outcome: "failed",
        errorCode: "provider_timeout",
      },
    ],
    [
      "cancelled answer",
      turn({ outcome: "cancelled" }),
      { ...wisp, lines: ["Some text"], at: written, outcome: "cancelled" },
    ],
    [
      "model's answer with its model",
      turn({ outcome: "complete", answeredBy: { ...answeredBy, route: "this_computer" } }),
      { ...wisp, lines: ["Some text"], at: written, outcome: "complete", answeredBy },
    ],
  ];
  it.each(cases)("writes a %s", (_name, memory, stored) => {
    expect(toThreadTurn(memory, written)).toEqual(stored);
  });

  it("reads every written turn back as it was, and a turn without outcome as interrupted", () => {
    for (const [, memory] of cases.slice(2)) {
      expect(fromThreadTurn(toThreadTurn(memory, written))).toEqual(memory);
    }
    expect(fromThreadTurn({ id: "x", role: "wisp", lines: ["half"], at })).toMatchObject({
      outcome: "interrupted",
      thinking: false,
    });
  });

  it("splits a reply at blank lines, trimming and dropping empty parts", () => {
    expect(replyLines("  One.\n\nTwo\nstill two. \n \n\n\nThree")).toEqual([
      "One.",
      "Two\nstill two.",
      "Three",
    ]);
    expect(replyLines("\n\n")).toEqual([]);
  });
});
