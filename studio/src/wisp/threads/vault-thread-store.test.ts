import { describe, expect, it } from "vitest";
import { VaultAdapter } from "../../vault/adapter";
import { deferred, TestTransport } from "../../vault/test-transport";
import { readBlockThread, writeBlockThread } from "./block-thread";
import { compactUtc, WispIds } from "./ids";
import type { WispThread } from "./thread-format";
import { VaultThreadStore } from "./vault-thread-store";

function thread(threadId: string, updatedAt: string, turns = 1): WispThread {
  return {
    schemaVersion: 1,
    threadId,
    title: "T",
    createdAt: "2026-01-01T00:00:00Z",
    updatedAt,
    turns: Array.from({ length: turns }, (_, i) => ({
      id: `q${i}-you`,
      role: "user" as const,
      lines: ["Q"],
      at: updatedAt,
    })),
  };
}

describe("threads kept in the Vault", () => {
  it("writes the thread as JSON text under its id", async () => {
    const transport = new TestTransport().on("vault_write_thread", () => null);
    const store = new VaultThreadStore(new VaultAdapter(transport), "v1");
    const written = thread("t1", "2026-01-02T00:00:00Z");
    await store.write(written);
    expect(transport.calls).toEqual([
      {
        command: "vault_write_thread",
        args: { vaultId: "v1", threadId: "t1", json: JSON.stringify(written) },
      },
    ]);
    expect(JSON.parse(transport.calls[0]!.args["json"] as string)).toEqual(written);
  });

  it("sends a write only after the one before it has answered, even a failed one", async () => {
    const first = deferred<unknown>();
    const answers = [
      () => first.promise,
      () => {
        throw "disk full";
      },
      () => null,
    ];
    const transport = new TestTransport().on("vault_write_thread", () => answers.shift()!());
    const store = new VaultThreadStore(new VaultAdapter(transport), "v1");
    const writes = [
      store.write(thread("t1", "2026-01-01T00:00:01Z")),
      store.write(thread("t1", "2026-01-01T00:00:02Z")),
      store.write(thread("t1", "2026-01-01T00:00:03Z")),
    ];
    await Promise.resolve();
    await Promise.resolve();
    expect(transport.calls).toHaveLength(1);
    first.resolve(null);
    const results = await Promise.allSettled(writes);
    expect(results.map((r) => r.status)).toEqual(["fulfilled", "rejected", "fulfilled"]);
    const times = transport.calls.map((c) => JSON.parse(c.args["json"] as string).updatedAt);
    expect(times).toEqual(["2026-01-01T00:00:01Z", "2026-01-01T00:00:02Z", "2026-01-01T00:00:03Z"]);
  });

  it("lists only valid threads under their own ids, newest first", async () => {
    const good = thread("t-old", "2026-01-01T00:00:00Z");
    const newer = thread("t-new", "2026-02-01T00:00:00Z");
    const twoLines = {
      ...thread("t-bad", "2026-03-01T00:00:00Z"),
      turns: [{ id: "a", role: "user", lines: ["one", "two"], at: "2026-03-01T00:00:00Z" }],
    };
    const transport = new TestTransport().on("vault_list_threads", () => [
      { threadId: "t-bad", json: JSON.stringify(twoLines) },
      { threadId: "t-new", json: JSON.stringify(newer) },
      { threadId: "t-old", json: JSON.stringify(good) },
      { threadId: "t-other", json: JSON.stringify(good) },
      { threadId: "t-broken", json: "{" },
    ]);
    const store = new VaultThreadStore(new VaultAdapter(transport), "v1");
    const listed = await store.list();
    expect(listed.map((t) => t.threadId)).toEqual(["t-new", "t-old"]);
    expect(transport.calls).toEqual([{ command: "vault_list_threads", args: { vaultId: "v1" } }]);
  });

  it("deletes by id", async () => {
    const transport = new TestTransport().on("vault_delete_thread", () => null);
    await new VaultThreadStore(new VaultAdapter(transport), "v1").delete("t1");
    expect(transport.calls).toEqual([
      { command: "vault_delete_thread", args: { vaultId: "v1", threadId: "t1" } },
    ]);
  });
});

describe("a thread kept inside a block", () => {
  it("replaces only the thread field, with two-space indentation, and reads it back", () => {
    const kept = thread("t1", "2026-01-01T00:00:00Z");
    const text = writeBlockThread('{"title":"Mine","thread":null,"extra":[1]}', kept);
    expect(text).toBe(JSON.stringify({ title: "Mine", thread: kept, extra: [1] }, null, 2));
    expect(readBlockThread(text)).toEqual(kept);
    expect(readBlockThread('{"thread":{"schemaVersion":2}}')).toBeNull();
    expect(readBlockThread("not json")).toBeNull();
  });
});

describe("ids", () => {
  it("makes thread ids of time, counter and eight base-36 characters", () => {
    let n = 0;
    const ids = new WispIds(() => (n++ % 36) / 36);
    const at = new Date(Date.UTC(2026, 0, 2, 3, 4, 5));
    expect(compactUtc(at)).toBe("20260102030405");
    expect(ids.threadId(at)).toBe("t20260102030405-1-01234567");
    expect(ids.threadId(at)).toMatch(/^t20260102030405-2-[0-9a-z]{8}$/);
    const stem = ids.turnStem();
    expect(stem).toMatch(/^q1-[0-9a-z]{8}$/);
    expect(ids.turnStem()).toMatch(/^q2-/);
  });
});
