import { describe, expect, it } from "vitest";
import { wispTexts } from "../messages";
import type { WispThread } from "../threads/thread-format";
import type { ThreadStore } from "../threads/thread-store";
import { VaultThreadStore } from "../threads/vault-thread-store";
import { RecordingStore, GatedAnswerer, flush, setup, noText } from "./conversation-fixtures";

describe("where the conversation is kept", () => {
  const stored = (threadId: string, updatedAt: string, turns: WispThread["turns"]): WispThread => ({
    schemaVersion: 1,
    threadId,
    title: threadId,
    createdAt: updatedAt,
    updatedAt,
    turns,
  });
  const at = "2026-01-01T00:00:00Z";

  it("resumes the newest thread that has turns when it gains a store", async () => {
    const { conversation } = setup(new GatedAnswerer(), null);
    expect(conversation.state.storeNotice).toBe("not_kept");
    const store = new RecordingStore([
      stored("empty-newest", "2026-03-01T00:00:00Z", []),
      stored("older", "2026-01-01T00:00:00Z", [{ id: "a", role: "user", lines: ["Old"], at }]),
      stored("newer", "2026-02-01T00:00:00Z", [
        { id: "b-you", role: "user", lines: ["Hi"], at },
        { id: "b-wisp", role: "wisp", lines: ["Half"], at },
        { id: "c-you", role: "user", lines: ["Then?"], at },
        { id: "c-wisp", role: "wisp", lines: [], at },
      ]),
    ]);
    await conversation.setStore(store);
    expect(conversation.state).toMatchObject({
      threadId: "newer",
      storeNotice: null,
      phase: "idle",
    });
    expect(conversation.state.turns.map((t) => [t.outcome, t.note])).toEqual([
      [null, null],
      ["interrupted", wispTexts.interruptedReading],
      [null, null],
      ["interrupted", wispTexts.interruptedBeforeStart],
    ]);
  });

  it("keeps a conversation announced as not kept out of every store it meets later", async () => {
    const answerer = new GatedAnswerer();
    answerer.end();
    const { conversation } = setup(answerer, null);
    conversation.ask("Early question");
    await conversation.settled();
    expect(conversation.state.storeNotice).toBe("not_kept");
    const store = new RecordingStore([
      stored("other", at, [{ id: "a", role: "user", lines: ["x"], at }]),
    ]);
    await conversation.setStore(store);
    conversation.ask("More");
    await conversation.settled();
    expect(store.written).toEqual([]);
    expect(conversation.state).toMatchObject({ title: "Early question", storeNotice: "not_kept" });
    expect(conversation.state.turns.map((t) => t.lines[0])).toEqual([
      "Early question",
      noText,
      "More",
      noText,
    ]);
    // A new conversation there is kept as usual.
    conversation.newConversation();
    conversation.ask("Kept question");
    await conversation.settled();
    expect(store.written.at(-1)!.title).toBe("Kept question");
  });

  it("never writes a conversation into another Vault, and writes again when its own returns", async () => {
    const answerer = new GatedAnswerer();
    answerer.end();
    const commands = (vaultId: string, log: string[]) => ({
      writeThread: async (_vault: string, id: string) => void log.push(`${vaultId}:${id}`),
      listThreads: async () => [],
      deleteThread: async () => {},
    });
    const log: string[] = [];
    const { conversation } = setup(answerer, new VaultThreadStore(commands("A", log), "A"));
    conversation.ask("In A");
    await conversation.settled();
    expect(log).toHaveLength(2);
    await conversation.setStore(new VaultThreadStore(commands("B", log), "B"));
    expect(conversation.state.storeNotice).toBe("no_longer_saved");
    conversation.ask("Still A's conversation");
    await conversation.settled();
    expect(log.filter((entry) => entry.startsWith("B:"))).toEqual([]);
    await conversation.setStore(new VaultThreadStore(commands("A", log), "A"));
    expect(conversation.state.storeNotice).toBeNull();
    conversation.ask("Back in A");
    await conversation.settled();
    expect(log).toHaveLength(4);
    expect(new Set(log)).toEqual(new Set([`A:${conversation.state.threadId}`]));
  });

  it("says the conversation is no longer saved when its store goes away", async () => {
    const answerer = new GatedAnswerer();
    const { conversation } = setup(answerer);
    conversation.ask("Q");
    answerer.end();
    await conversation.settled();
    await conversation.setStore(null);
    expect(conversation.state).toMatchObject({ storeNotice: "no_longer_saved", storeKind: null });
    expect(conversation.state.turns).toHaveLength(2);
    conversation.newConversation();
    expect(conversation.state).toMatchObject({
      storeNotice: "not_kept",
      turns: [],
      threadId: null,
    });
  });

  it("says the conversation is not being saved while writes fail, and clears it after one succeeds", async () => {
    const answerer = new GatedAnswerer();
    const { conversation, store } = setup(answerer);
    store.failWrites = true;
    conversation.ask("Q");
    await flush();
    expect(conversation.state.storeNotice).toBe("not_saved");
    store.failWrites = false;
    answerer.end();
    await conversation.settled();
    expect(conversation.state.storeNotice).toBeNull();
  });

  it("starts empty on New conversation, stopping the answer and writing it as cancelled", async () => {
    const answerer = new GatedAnswerer();
    const { conversation, store } = setup(answerer);
    conversation.ask("Q");
    await flush();
    conversation.newConversation();
    expect(conversation.state).toMatchObject({
      turns: [],
      phase: "idle",
      running: false,
      threadId: null,
    });
    await conversation.settled();
    expect(store.written.at(-1)!.turns.at(-1)!.outcome).toBe("cancelled");
    expect(conversation.ask("Fresh")).toBe(true);
    expect(conversation.state.threadId).toBe("t20260301100000-2-00000000");
    answerer.end();
    await conversation.settled();
  });

  it("drops a listing that answers after a question was asked", async () => {
    let answer: (threads: WispThread[]) => void = () => {};
    const slow: ThreadStore = {
      kind: "vault",
      write: async () => {},
      list: () => new Promise((resolve) => (answer = resolve)),
      delete: async () => {},
    };
    const answerer = new GatedAnswerer();
    const { conversation } = setup(answerer, null);
    const gaining = conversation.setStore(slow);
    conversation.ask("Mine");
    answer([stored("old", at, [{ id: "a", role: "user", lines: ["Old"], at }])]);
    await gaining;
    expect(conversation.state.title).toBe("Mine");
    answerer.end();
    await conversation.settled();
  });
});
