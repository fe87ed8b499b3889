// Stand-ins for the conversation's tests: a store that records what it is given, an answerer the
// test feeds event by event, and sources with scripted reads.

import type { WispRequest } from "../contract/request";
import type { AnswerPort } from "../responder/answer-port";
import type { SourceRead, WispSource } from "../sources/source";
import { WispIds } from "../threads/ids";
import type { WispThread } from "../threads/thread-format";
import type { ThreadStore } from "../threads/thread-store";
import { WispConversation } from "./conversation";

/** A store that records every thread written, and can be told to fail its writes. */
export class RecordingStore implements ThreadStore {
  readonly kind = "vault" as const;
  written: WispThread[] = [];
  failWrites = false;
  constructor(public threads: WispThread[] = []) {}
  async write(thread: WispThread) {
    if (this.failWrites) throw new Error("disk full");
    this.written.push(JSON.parse(JSON.stringify(thread)));
  }
  async list() {
    return this.threads;
  }
  async delete() {}
}

/** Hands events out one at a time as the test releases them. */
export class GatedAnswerer implements AnswerPort {
  readonly routeProfileId = "test";
  readonly writtenInAdvance = false;
  requests: WispRequest[] = [];
  private queue: unknown[] = [];
  private wake: (() => void) | null = null;
  private closed = false;

  push(...events: unknown[]) {
    this.queue.push(...events);
    this.wake?.();
  }
  end() {
    this.closed = true;
    this.wake?.();
  }
  async *run(request: WispRequest, signal: AbortSignal) {
    this.requests.push(request);
    signal.addEventListener("abort", () => this.wake?.());
    for (;;) {
      while (this.queue.length > 0) yield this.queue.shift();
      if (this.closed || signal.aborted) return;
      await new Promise<void>((resolve) => (this.wake = resolve));
    }
  }
}

export const event = (sequence: number, type: string, fields: Record<string, unknown> = {}) => ({
  schemaVersion: 1,
  runId: "q1-00000000",
  sequence,
  type,
  ...fields,
});
export const started = (n = 0) =>
  event(n, "started", { routePrivacyProfileId: "p", outputSchemaId: "conversation.turn.v1" });
export const delta = (n: number, text: string) => event(n, "text_delta", { text });

export const clock = () => new Date(Date.UTC(2026, 2, 1, 10, 0, 0));
export const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

export function setup(answerer: AnswerPort, store: ThreadStore | null = new RecordingStore()) {
  const conversation = new WispConversation({
    answerer,
    store,
    ids: new WispIds(() => 0),
    now: clock,
  });
  return { conversation, store: store as RecordingStore };
}

export function source(
  name: string,
  reads: SourceRead[],
  attest = true,
  vaultId = "v1",
): WispSource {
  let i = 0;
  return {
    sourceId: `id-${name}`,
    name,
    vaultId,
    attest: async () => attest,
    read: async () => reads[Math.min(i++, reads.length - 1)]!,
  };
}

export const evidence = (name: string, revision: string, text = "Source text"): SourceRead => ({
  status: "evidence",
  evidence: { sourceId: `id-${name}`, name, revision, text, permitted: () => true },
});

/** A gated answerer that ends at once sends no text, so its turns have no first line. */
export const noText = undefined;

export const wispTurn = (c: WispConversation) => c.state.turns.at(-1)!;
