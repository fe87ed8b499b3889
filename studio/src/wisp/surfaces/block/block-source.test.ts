import { describe, expect, it } from "vitest";
import { scanText } from "../../../editor/scan/block-scan";
import type { WispThread } from "../../threads/thread-format";
import { blockSourceThread, blockSourceWithThread } from "./block-source";

const at = "2026-12-14T02:00:00Z";
const thread: WispThread = {
  schemaVersion: 1,
  threadId: "t20261214020000-1-abcdefgh",
  title: "Where to start",
  createdAt: at,
  updatedAt: at,
  turns: [
    { id: "q1-you", role: "user", lines: ["Where to start"], at },
    { id: "q1-wisp", role: "wisp", lines: ["A line.", "Another."], at, outcome: "complete" },
  ],
};

describe("a Wisp block's thread in its source", () => {
  it.each([
    ["backtick fences", "```tavo-wisp\n{}\n```", "```tavo-wisp", "```"],
    ["longer tilde fences", "~~~~tavo-wisp\n{}\n~~~~", "~~~~tavo-wisp", "~~~~"],
  ])("writes the thread between the block's own %s", (_name, source, open, close) => {
    const written = blockSourceWithThread(source, thread)!;
    const lines = written.split("\n");
    expect(lines[0]).toBe(open);
    expect(lines[lines.length - 1]).toBe(close);
    expect(blockSourceThread(written)).toEqual(thread);
  });

  it("keeps the block's other fields in place, with two-space indentation", () => {
    const source = '```tavo-wisp\n{"label": "Plans", "thread": null, "pinned": true}\n```';
    const body = blockSourceWithThread(source, thread)!.split("\n").slice(1, -1).join("\n");
    expect(body).toBe(JSON.stringify({ label: "Plans", thread, pinned: true }, null, 2));
  });

  it("replaces an earlier thread rather than adding a second", () => {
    const first = blockSourceWithThread("```tavo-wisp\n{}\n```", thread)!;
    const later = { ...thread, title: "Later", updatedAt: "2026-12-14T03:00:00Z" };
    const second = blockSourceWithThread(first, later)!;
    expect(blockSourceThread(second)).toEqual(later);
    expect(second.match(/"thread"/g)).toHaveLength(1);
  });

  it("stays one block when a question holds fence lines and line breaks", () => {
    const sly = {
      ...thread,
      turns: [{ id: "q-you", role: "user" as const, lines: ["```\n~~~\nafter"], at }],
    };
    const written = blockSourceWithThread("```tavo-wisp\n{}\n```", sly)!;
    const document = `Before.\n\n${written}\n\nAfter.\n`;
    expect(scanText(document).map(({ kind, source }) => ({ kind, source }))).toEqual([
      { kind: "wisp", source: written },
    ]);
  });

  it.each([
    ["no thread field", '```tavo-wisp\n{"label": "x"}\n```'],
    ["a thread breaking a rule", '```tavo-wisp\n{"thread": {"schemaVersion": 2}}\n```'],
    ["a body that is not JSON", "```tavo-wisp\nnot json\n```"],
  ])("reads no thread from a block with %s", (_name, source) => {
    expect(blockSourceThread(source)).toBeNull();
  });
});
