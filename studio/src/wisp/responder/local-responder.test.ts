import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { StreamEvent } from "../contract/events";
import type { WispRequest } from "../contract/request";
import { buildRequest } from "../conversation/build-request";
import { responderLines } from "../messages";
import { LocalResponder, localRouteProfileId } from "./local-responder";

/** Feeds a fixed sequence of numbers in [0, 1) as the random source, repeating it. */
function sequenceRandom(values: readonly number[]) {
  let i = 0;
  return () => values[i++ % values.length]!;
}

async function collect(events: AsyncIterable<StreamEvent>): Promise<StreamEvent[]> {
  const seen: StreamEvent[] = [];
  for await (const e of events) seen.push(e);
  return seen;
}

const request = (texts: string[]): WispRequest =>
  texts.length === 0
    ? buildRequest("q1-aaaa", "", [])
    : buildRequest("q1-aaaa", texts[0]!, texts.slice(1));

describe("the local responder", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("starts, waits 750 ms, then sends each line and completes", async () => {
    const responder = new LocalResponder({ random: () => 0 });
    const seen: StreamEvent[] = [];
    const done = (async () => {
      for await (const e of responder.run(
        request(["Why does it start here?"]),
        new AbortController().signal,
      ))
        seen.push(e);
    })();
    await vi.advanceTimersByTimeAsync(749);
    expect(seen.map((e) => e.type)).toEqual(["started"]);
    expect(seen[0]).toEqual({
      schemaVersion: 1,
      runId: "q1-aaaa",
      sequence: 0,
      type: "started",
      routePrivacyProfileId: localRouteProfileId,
      outputSchemaId: "conversation.turn.v1",
    });
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(seen.map((e) => [e.sequence, e.type])).toEqual([
      [0, "started"],
      [1, "text_delta"],
      [2, "text_delta"],
      [3, "text_delta"],
      [4, "completed"],
    ]);
    expect(seen.slice(1, 4).map((e) => (e.type === "text_delta" ? e.text : ""))).toEqual([
      responderLines.openings[0],
      `\n\n${responderLines.hesitation}`,
      `\n\n${responderLines.questions[0]}`,
    ]);
  });

  it.each([
    ["blank context", ["  \n "], 2],
    ["some text", ["  \n ", "notes"], 3],
  ])("with %s composes %i lines", (_name, texts, count) => {
    const responder = new LocalResponder({ random: () => 0.5 });
    const text = texts.join("\n\n");
    const lines = responder.compose(text);
    expect(lines).toHaveLength(count);
    expect(lines.includes(responderLines.hesitation)).toBe(count === 3);
  });

  it("never repeats its previous opening or question, whatever the random source says", () => {
    for (const values of [[0], [0.99], [0.3, 0.3, 0.7], [0, 0.999, 0.5, 0.25]]) {
      const responder = new LocalResponder({ random: sequenceRandom(values) });
      const picks = Array.from({ length: 40 }, () => responder.compose("text"));
      for (let i = 1; i < picks.length; i += 1) {
        expect(picks[i]![0]).not.toBe(picks[i - 1]![0]);
        expect(picks[i]![2]).not.toBe(picks[i - 1]![2]);
      }
      const used = new Set(picks.map((lines) => lines[0]));
      for (const opening of used) expect(responderLines.openings).toContain(opening);
    }
  });

  it("reaches every opening and question", () => {
    let seed = 7;
    const random = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    const responder = new LocalResponder({ random });
    const picks = Array.from({ length: 60 }, () => responder.compose("text"));
    expect(new Set(picks.map((l) => l[0])).size).toBe(responderLines.openings.length);
    expect(new Set(picks.map((l) => l[2])).size).toBe(responderLines.questions.length);
  });

  it("answers only cancelled when asked after cancellation", async () => {
    const controller = new AbortController();
    controller.abort();
    const seen = await collect(new LocalResponder().run(request(["Q"]), controller.signal));
    expect(seen).toEqual([{ schemaVersion: 1, runId: "q1-aaaa", sequence: 0, type: "cancelled" }]);
  });

  it("ends with cancelled when cancelled during its pause, sending no text", async () => {
    const controller = new AbortController();
    const done = collect(new LocalResponder().run(request(["Q"]), controller.signal));
    await vi.advanceTimersByTimeAsync(300);
    controller.abort();
    const seen = await done;
    expect(seen.map((e) => [e.sequence, e.type])).toEqual([
      [0, "started"],
      [1, "cancelled"],
    ]);
    expect(vi.getTimerCount()).toBe(0);
  });
});
