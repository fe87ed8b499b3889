import { describe, expect, it } from "vitest";
import { checkRequest, requestLimits } from "../contract/request";
import { utf8Length } from "../contract/values";
import type { ModelRoute } from "../model/model-wire";
import { buildRequest, type EarlierTurn } from "./build-request";
import { earlierTurns } from "./conversation";

const labels = (route: ModelRoute | null, sources: string[], earlier: EarlierTurn[]) =>
  buildRequest("q1-abc", "Now?", sources, route, earlier).providerContext.items.map((i) => i.label);

const pair = (n: number, size = 1): EarlierTurn => ({
  you: `Question ${n} `.padEnd(size, "y"),
  wisp: `Answer ${n} `.padEnd(size, "w"),
});

describe("the request for each route", () => {
  it("keeps the local responder's request exactly as it was: no history, its own classes", () => {
    const request = buildRequest("q1-abc", "Why?", ["Source one"], null, [pair(1)]);
    expect(request).toEqual({
      schemaVersion: 1,
      runId: "q1-abc",
      idempotencyKey: "q1-abc-idem",
      taskType: "conversation_turn",
      assistanceForm: "question",
      outputSchemaId: "conversation.turn.v1",
      policyPromptVersion: "policy.2026-08.v1",
      locale: "en-GB",
      routeClass: "local_deterministic",
      providerContext: {
        projectionVersion: 1,
        items: [
          { label: "request", text: "Why?" },
          { label: "src-1", text: "Source one" },
        ],
      },
      deadlineMs: 30000,
      maxOutputTokens: 1024,
      retentionClass: "none",
      regionClass: "unrestricted",
      cancellationCorrelationId: "q1-abc-cancel",
    });
  });

  const classes: [ModelRoute, Record<string, unknown>][] = [
    [
      "this_computer",
      {
        routeClass: "local_deterministic",
        retentionClass: "none",
        regionClass: "unrestricted",
        deadlineMs: 120000,
      },
    ],
    [
      "service",
      {
        routeClass: "quality",
        retentionClass: "provider_default",
        regionClass: "unrestricted",
        deadlineMs: 120000,
      },
    ],
  ];
  it.each(classes)("gives the %s route its classes and deadline", (route, fields) => {
    const request = buildRequest("q1-abc", "Why?", [], route, []);
    expect(request).toMatchObject(fields);
    expect(checkRequest(request).ok).toBe(true);
  });

  const orders: [string, string[], EarlierTurn[], string[]][] = [
    ["no history, no sources", [], [], ["message"]],
    [
      "history, no sources",
      [],
      [pair(1), pair(2)],
      ["turn-1-you", "turn-1-wisp", "turn-2-you", "turn-2-wisp", "message"],
    ],
    [
      "history and sources",
      ["a", "b"],
      [pair(1)],
      ["turn-1-you", "turn-1-wisp", "request", "src-1", "src-2"],
    ],
  ];
  it.each(orders)("labels a model's items with %s", (_name, sources, earlier, expected) => {
    expect(labels("this_computer", sources, earlier)).toEqual(expected);
  });

  it("sends each earlier question and answer as its own item, oldest first", () => {
    const items = buildRequest("q1-abc", "Now?", [], "service", [pair(1), pair(2)]).providerContext
      .items;
    expect(items.slice(0, 4).map((i) => i.text)).toEqual([
      "Question 1 ",
      "Answer 1 ",
      "Question 2 ",
      "Answer 2 ",
    ]);
  });
});

describe("trimming the history to the request's limits", () => {
  // Each pair's texts are about 2 × size bytes; the whole request may hold 262144.
  const trims: [string, number, number, number, number][] = [
    // name, pairs, bytes per text, sources, pairs expected to remain
    ["everything fits", 5, 1000, 0, 5],
    ["the count: 64 items leave room for 31 pairs and the question", 40, 10, 0, 31],
    ["the count with three sources", 40, 10, 3, 30],
    ["the size: only the newest pairs that fit in 262144 bytes", 20, 30000, 0, 4],
    ["a newest pair too large on its own leaves no history", 3, 40000, 0, 0],
  ];
  it.each(trims)("%s", (_name, pairs, size, sourceCount, remaining) => {
    const earlier = Array.from({ length: pairs }, (_, i) => pair(i + 1, size));
    const sources = Array.from({ length: sourceCount }, (_, i) => `source ${i}`);
    const request = buildRequest("q1-abc", "Now?", sources, "this_computer", earlier);
    expect(checkRequest(request).ok).toBe(true);
    const history = request.providerContext.items.filter((i) => i.label.startsWith("turn-"));
    expect(history).toHaveLength(remaining * 2);
    if (remaining < pairs) {
      // The next older pair would not have passed.
      const older = earlier[pairs - remaining - 1]!;
      const items = [
        { label: "turn-0-you", text: older.you },
        { label: "turn-0-wisp", text: older.wisp },
        ...request.providerContext.items,
      ];
      const bigger = { ...request, providerContext: { projectionVersion: 1, items } };
      expect(checkRequest(bigger).ok).toBe(false);
    }
    if (remaining === 0) return;
    // The newest pairs are the ones kept, renumbered from 1.
    expect(history.at(-1)!.text.startsWith(`Answer ${pairs} `)).toBe(true);
    expect(history[0]).toMatchObject({ label: "turn-1-you" });
    expect(history[0]!.text.startsWith(`Question ${pairs - remaining + 1} `)).toBe(true);
    expect(utf8Length(JSON.stringify(request))).toBeLessThanOrEqual(requestLimits.bytes);
  });

  it("leaves a question too large on its own for the check to refuse", () => {
    const request = buildRequest("q1-abc", "x".repeat(40000), [], "service", [pair(1)]);
    expect(request.providerContext.items.map((i) => i.label)).toEqual(["message"]);
    expect(checkRequest(request)).toMatchObject({ ok: false, error: { code: "oversize_request" } });
  });
});

describe("the earlier turns a conversation tells a model", () => {
  const turn = (role: "you" | "wisp", lines: string[]) => ({
    id: `${role}-${lines.join()}`,
    role,
    lines,
    thinking: false,
    outcome: role === "wisp" ? ("complete" as const) : null,
    errorCode: null,
  });
  it("pairs each question with the answer after it, leaving out questions that got no text", () => {
    expect(
      earlierTurns([
        turn("you", ["First?"]),
        turn("wisp", ["One.", "Two."]),
        turn("you", ["Unanswered?"]),
        turn("wisp", []),
        turn("you", ["Third?"]),
        turn("wisp", ["Three."]),
      ]),
    ).toEqual([
      { you: "First?", wisp: "One.\n\nTwo." },
      { you: "Third?", wisp: "Three." },
    ]);
  });
});
