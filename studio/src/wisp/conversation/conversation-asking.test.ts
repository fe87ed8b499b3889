import { describe, expect, it } from "vitest";
import type { ErrorCode } from "../contract/errors";
import { failureSentence, responderLines, unusableSourcesText, wispTexts } from "../messages";
import { parseThread, type WispThread } from "../threads/thread-format";
import { fromThreadTurn } from "../threads/turns";
import { turnNote } from "./turn-notes";
import { LocalResponder } from "../responder/local-responder";
import type { WispSource } from "../sources/source";
import {
  GatedAnswerer,
  event,
  started,
  delta,
  flush,
  setup,
  source,
  evidence,
  wispTurn,
} from "./conversation-fixtures";

describe("asking Wisp, from question to stored thread", () => {
  it("streams the local responder's answer and writes the thread at the start and the end", async () => {
    const responder = new LocalResponder({ random: () => 0, delay: async () => true });
    const { conversation, store } = setup(responder);
    const phases: string[] = [];
    conversation.subscribe(() => phases.push(conversation.state.phase));
    expect(conversation.ask("  How do I begin?\n ")).toBe(true);
    expect(conversation.state).toMatchObject({
      threadId: "t20260301100000-1-00000000",
      title: "How do I begin?",
      phase: "submitted",
      running: true,
    });
    await conversation.settled();
    expect([...new Set(phases)]).toEqual(["submitted", "waiting", "streaming", "complete"]);
    const at = "2026-03-01T10:00:00Z";
    const first = {
      schemaVersion: 1,
      threadId: "t20260301100000-1-00000000",
      title: "How do I begin?",
      createdAt: at,
      updatedAt: at,
    };
    expect(store.written).toEqual([
      {
        ...first,
        turns: [
          { id: "q1-00000000-you", role: "user", lines: ["How do I begin?"], at },
          { id: "q1-00000000-wisp", role: "wisp", lines: [], at },
        ],
      },
      {
        ...first,
        turns: [
          { id: "q1-00000000-you", role: "user", lines: ["How do I begin?"], at },
          {
            id: "q1-00000000-wisp",
            role: "wisp",
            lines: [
              responderLines.openings[0],
              responderLines.hesitation,
              responderLines.questions[0],
            ],
            at,
            outcome: "complete",
          },
        ],
      },
    ]);
    expect(conversation.state).toMatchObject({
      phase: "complete",
      running: false,
      storeNotice: null,
    });
    expect(wispTurn(conversation)).toMatchObject({ note: null, writtenInAdvance: true });
  });

  it("sends the question alone as 'message', or as 'request' followed by the sources", async () => {
    const answerer = new GatedAnswerer();
    const { conversation } = setup(answerer);
    conversation.ask("Alone");
    await flush();
    answerer.push(started(), event(1, "completed"));
    await conversation.settled();
    conversation.ask("With sources", [
      source("A", [evidence("A", "r1", "alpha")]),
      source("B", [evidence("B", "r1", "beta")]),
    ]);
    await flush();
    answerer.end();
    await conversation.settled();
    const [alone, grounded] = answerer.requests;
    expect(alone).toMatchObject({
      runId: "q1-00000000",
      idempotencyKey: "q1-00000000-idem",
      cancellationCorrelationId: "q1-00000000-cancel",
      taskType: "conversation_turn",
      assistanceForm: "question",
      routeClass: "local_deterministic",
      locale: "en-GB",
      deadlineMs: 30000,
      providerContext: { projectionVersion: 1, items: [{ label: "message", text: "Alone" }] },
    });
    expect(grounded!.runId).toBe("q2-00000000");
    expect(grounded!.providerContext.items).toEqual([
      { label: "request", text: "With sources" },
      { label: "src-1", text: "alpha" },
      { label: "src-2", text: "beta" },
    ]);
  });

  it("takes no empty question and no second question while one runs", async () => {
    const answerer = new GatedAnswerer();
    const { conversation } = setup(answerer);
    expect(conversation.ask(" \n ")).toBe(false);
    expect(conversation.state.turns).toEqual([]);
    expect(conversation.ask("First")).toBe(true);
    expect(conversation.ask("Second")).toBe(false);
    expect(conversation.state.turns).toHaveLength(2);
    answerer.end();
    await conversation.settled();
  });
});

describe("how an answer ends", () => {
  const endings: [string, unknown[], string, ErrorCode | null, string | null, string[]][] = [
    [
      "completed",
      [started(), delta(1, "A\n\nB"), event(2, "completed")],
      "complete",
      null,
      null,
      ["A", "B"],
    ],
    [
      "sequence 0, 1, 1",
      [started(), delta(1, "A"), delta(1, "B")],
      "failed",
      "invalid_request",
      failureSentence("invalid_request"),
      ["A"],
    ],
    [
      "an unknown type with a stale sequence",
      [started(1), event(1, "future")],
      "failed",
      "invalid_request",
      failureSentence("invalid_request"),
      [],
    ],
    [
      "an unknown type skipped",
      [started(), event(1, "future"), event(2, "completed")],
      "complete",
      null,
      null,
      [],
    ],
    [
      "a malformed event",
      [started(), event(1, "text_delta", { text: 3 })],
      "failed",
      "invalid_request",
      failureSentence("invalid_request"),
      [],
    ],
    [
      "an error event",
      [
        started(),
        event(1, "error", {
          error: {
            schemaVersion: 1,
            code: "provider_timeout",
            runId: "q1-00000000",
            retryable: true,
          },
        }),
      ],
      "failed",
      "provider_timeout",
      "That took too long, so Wisp stopped. You can ask again.",
      [],
    ],
    [
      "the answerer cancelling",
      [started(), delta(1, "part"), event(2, "cancelled")],
      "cancelled",
      null,
      wispTexts.stopped,
      ["part"],
    ],
    [
      "no ending after text",
      [started(), delta(1, "half")],
      "failed",
      "interrupted",
      failureSentence("interrupted"),
      ["half"],
    ],
    [
      "no ending after a proposal",
      [
        started(),
        event(1, "proposal_candidate", {
          output: { kind: "untrusted_model_output", outputSchemaId: "x", json: "{}" },
        }),
      ],
      "failed",
      "interrupted",
      failureSentence("interrupted"),
      [],
    ],
    [
      "no ending and nothing arrived",
      [started()],
      "failed",
      "internal",
      failureSentence("internal"),
      [],
    ],
  ];
  it.each(endings)("%s", async (_name, events, outcome, errorCode, note, lines) => {
    const answerer = new GatedAnswerer();
    const { conversation, store } = setup(answerer);
    conversation.ask("Q");
    await flush();
    answerer.push(...events);
    answerer.end();
    await conversation.settled();
    expect(wispTurn(conversation)).toMatchObject({
      outcome,
      errorCode,
      note,
      lines,
      thinking: false,
    });
    expect(conversation.state.phase).toBe(outcome);
    const last = store.written.at(-1)!.turns.at(-1)!;
    expect(last.outcome).toBe(outcome);
    expect(last.errorCode).toBe(errorCode ?? undefined);
  });

  it("has one sentence for every error code", () => {
    const cases: [ErrorCode, string][] = [
      ["no_eligible_route", "Wisp has nothing to answer with yet. Your writing is unaffected."],
      [
        "unsupported_route_class",
        "Wisp has nothing to answer with yet. Your writing is unaffected.",
      ],
      [
        "unsupported_output_schema",
        "Wisp has nothing to answer with yet. Your writing is unaffected.",
      ],
      ["route_unavailable", "Wisp could not be reached just now. You can ask again."],
      ["provider_transient", "Wisp could not be reached just now. You can ask again."],
      ["provider_timeout", "That took too long, so Wisp stopped. You can ask again."],
      ["deadline_exceeded", "That took too long, so Wisp stopped. You can ask again."],
      ["provider_rejected", "Wisp declined to answer that one."],
      [
        "interrupted",
        "The answer stopped partway, so Wisp is not showing it as finished. You can ask again.",
      ],
      ["oversize_request", "That message is too long to send. Shorten it and ask again."],
      ["invalid_request", "Something went wrong on Wisp's side. Your writing is unaffected."],
      ["schema_violation", "Something went wrong on Wisp's side. Your writing is unaffected."],
      ["internal", "Something went wrong on Wisp's side. Your writing is unaffected."],
    ];
    for (const [code, sentence] of cases) expect(failureSentence(code)).toBe(sentence);
  });

  it("fails a question over 32768 bytes at once, without asking", async () => {
    const answerer = new GatedAnswerer();
    const { conversation } = setup(answerer);
    conversation.ask("é".repeat(16385));
    await conversation.settled();
    expect(wispTurn(conversation)).toMatchObject({
      outcome: "failed",
      errorCode: "oversize_request",
    });
    expect(answerer.requests).toEqual([]);
  });

  it("stops on request, keeping what arrived, before or after text", async () => {
    const answerer = new GatedAnswerer();
    const { conversation, store } = setup(answerer);
    conversation.ask("Q");
    await flush();
    conversation.stop();
    expect(wispTurn(conversation)).toMatchObject({
      outcome: "cancelled",
      note: wispTexts.stoppedBeforeStart,
    });
    await conversation.settled();
    conversation.ask("Again");
    await flush();
    const second = { runId: "q2-00000000" };
    answerer.push({ ...started(), ...second }, { ...delta(1, "So far"), ...second });
    await flush();
    expect(conversation.state.phase).toBe("streaming");
    conversation.stop();
    expect(wispTurn(conversation)).toMatchObject({ lines: ["So far"], note: wispTexts.stopped });
    answerer.push({ ...event(2, "completed"), ...second });
    await conversation.settled();
    expect(conversation.state.phase).toBe("cancelled");
    expect(store.written.at(-1)!.turns.map((t) => t.outcome)).toEqual([
      undefined,
      "cancelled",
      undefined,
      "cancelled",
    ]);
  });
});

describe("answers grounded in sources", () => {
  it("turns an answer stale when a source changed while it was answering", async () => {
    const answerer = new GatedAnswerer();
    const { conversation, store } = setup(answerer);
    const draft = source("Draft", [evidence("Draft", "sha256:1"), evidence("Draft", "sha256:2")]);
    conversation.ask("What is this about?", [draft]);
    await flush();
    answerer.push(started(), delta(1, "It is about tides."), event(2, "completed"));
    await conversation.settled();
    expect(wispTurn(conversation)).toMatchObject({
      outcome: "stale",
      lines: ["It is about tides."],
      note: wispTexts.stale,
    });
    expect(store.written.at(-1)!.turns.at(-1)).toMatchObject({
      outcome: "failed",
      localStatus: "context_stale",
      lines: ["It is about tides."],
    });
  });

  it("keeps an answer complete when every source still reads the same", async () => {
    const answerer = new GatedAnswerer();
    const { conversation } = setup(answerer);
    conversation.ask("Q", [source("Draft", [evidence("Draft", "sha256:1")])]);
    await flush();
    answerer.push(started(), delta(1, "Fine."), event(2, "completed"));
    await conversation.settled();
    expect(wispTurn(conversation).outcome).toBe("complete");
  });

  const refusals: [string, WispSource[], string[]][] = [
    ["one unconfirmed source", [source("Plan", [evidence("Plan", "r")], false)], ["Plan"]],
    [
      "several unconfirmed sources",
      [
        source("A", [evidence("A", "r")], false),
        source("B", [evidence("B", "r")]),
        source("C", [evidence("C", "r")], false),
      ],
      ["A", "C"],
    ],
    ["a Private source", [source("Diary", [{ status: "private" }])], ["Diary"]],
    [
      "a missing and an ambiguous source",
      [source("Gone", [{ status: "missing" }]), source("Twin", [{ status: "ambiguous" }])],
      ["Gone", "Twin"],
    ],
    [
      "a source over 32768 bytes",
      [source("Big", [evidence("Big", "r", "x".repeat(32769))])],
      ["Big"],
    ],
    [
      "evidence no longer permitted",
      [
        source("Turned", [
          {
            status: "evidence",
            evidence: {
              sourceId: "t",
              name: "Turned",
              revision: "r",
              text: "t",
              permitted: () => false,
            },
          },
        ]),
      ],
      ["Turned"],
    ],
  ];
  it.each(refusals)(
    "does not answer from less than authorised: %s",
    async (_name, sources, names) => {
      const answerer = new GatedAnswerer();
      const { conversation, store } = setup(answerer);
      conversation.ask("Q", sources);
      await conversation.settled();
      expect(answerer.requests).toEqual([]);
      expect(wispTurn(conversation)).toMatchObject({
        outcome: "failed",
        errorCode: "invalid_request",
        note: unusableSourcesText(names),
      });
      expectExplainedOnReading(store.written.at(-1)!, "invalid_request");
    },
  );

  /**
   * The written thread reads back whole in the thread reader, and its failed turn says why with
   * its code's sentence, the conversation's own note being gone after a restart.
   */
  function expectExplainedOnReading(written: WispThread, code: ErrorCode) {
    const read = parseThread(JSON.stringify(written), written.threadId);
    expect(read).not.toBeNull();
    const turn = fromThreadTurn(read!.turns.at(-1)!);
    expect(turn).toMatchObject({ outcome: "failed", errorCode: code });
    expect(turnNote(turn, undefined)).toBe(failureSentence(code));
  }

  it("words the refusal for one source and for several", () => {
    expect(unusableSourcesText(["Plan"])).toBe(
      "Wisp has not answered. It could not use Plan, and asking from less than you authorised is your decision, not TAVO's. Fix or remove it, then ask again.",
    );
    expect(unusableSourcesText(["A", "B", "C"])).toContain("could not use A, B and C,");
    expect(unusableSourcesText(["A", "B"])).toContain("Fix or remove them, then");
  });

  it("stops a grounded answer when another Vault opens, showing nothing from it", async () => {
    const answerer = new GatedAnswerer();
    const { conversation, store } = setup(answerer);
    conversation.ask("Q", [source("Draft", [evidence("Draft", "r")])]);
    await flush();
    answerer.push(started(), delta(1, "Partial"));
    await flush();
    conversation.vaultChanged("v1");
    expect(conversation.state.running).toBe(true);
    conversation.vaultChanged("v2");
    expect(wispTurn(conversation)).toMatchObject({
      outcome: "failed",
      lines: [],
      note: wispTexts.vaultChanged,
    });
    answerer.push(event(2, "completed"));
    await conversation.settled();
    expect(wispTurn(conversation).outcome).toBe("failed");
    expect(store.written.at(-1)!.turns.at(-1)).toMatchObject({
      outcome: "failed",
      errorCode: "interrupted",
      lines: [],
    });
    expectExplainedOnReading(store.written.at(-1)!, "interrupted");
  });

  it("lets an ungrounded answer go on when the Vault changes", async () => {
    const answerer = new GatedAnswerer();
    const { conversation } = setup(answerer);
    conversation.ask("Q");
    await flush();
    conversation.vaultChanged(null);
    answerer.push(started(), event(1, "completed"));
    await conversation.settled();
    expect(wispTurn(conversation).outcome).toBe("complete");
  });
});
