import { describe, expect, it } from "vitest";
import { deferred, TestTransport } from "../../vault/test-transport";
import type { Transport } from "../../vault/transport";
import { WispConversation } from "../conversation/conversation";
import { clock, RecordingStore } from "../conversation/conversation-fixtures";
import { failureSentence, wispTexts } from "../messages";
import { WispModelClient, wispStreamEvent } from "../model/model-client";
import { WispIds } from "../threads/ids";
import { ModelAnswerer } from "./model-answerer";

// The first question of a conversation made with these ids has this stem as its run id.
const runId = "q1-00000000";
const brokeNote = "The connection to 127.0.0.1:8080 broke before the answer finished.";

const payload = (sequence: number, type: string, fields: Record<string, unknown> = {}) => ({
  runId,
  event: { schemaVersion: 1, runId, sequence, type, ...fields },
});
const started = (n = 0) =>
  payload(n, "started", {
    routePrivacyProfileId: "model.this-computer.v1",
    outputSchemaId: "conversation.turn.v1",
  });
const delta = (n: number, text: string) => payload(n, "text_delta", { text });
const ended = <T extends object>(value: T) => ({ ...value, ended: true });

function modelSetup(startAnswer?: () => unknown) {
  const transport = new TestTransport()
    .on(
      "wisp_answer_start",
      startAnswer ??
        (() => ({ runId, model: "steady", route: "this_computer", host: "127.0.0.1:8080" })),
    )
    .on("wisp_answer_stop", () => null);
  const answerer = new ModelAnswerer(new WispModelClient(transport), {
    route: "this_computer",
    model: "steady",
    host: "127.0.0.1:8080",
  });
  const store = new RecordingStore();
  const conversation = new WispConversation({
    answerer,
    store,
    ids: new WispIds(() => 0),
    now: clock,
  });
  const emit = (...payloads: unknown[]) => {
    for (const value of payloads) transport.emit(wispStreamEvent, value);
  };
  const listening = () => transport.listeners.get(wispStreamEvent)?.size ?? 0;
  return { transport, answerer, conversation, store, emit, listening };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const wispTurn = (c: WispConversation) => c.state.turns.at(-1)!;

describe("a model's answer", () => {
  it("starts the run with the request, shows each delta as it arrives and keeps the model on the turn", async () => {
    const { transport, conversation, store, emit, listening } = modelSetup();
    conversation.ask("What next?");
    await flush();
    expect(transport.commands()).toEqual(["wisp_answer_start"]);
    const request = transport.calls[0]!.args["request"] as Record<string, unknown>;
    expect(request).toMatchObject({ runId, routeClass: "local_deterministic", deadlineMs: 120000 });
    expect(listening()).toBe(1);

    emit(started(), delta(1, "First line."));
    await flush();
    expect(wispTurn(conversation)).toMatchObject({ lines: ["First line."], outcome: null });
    expect(conversation.state.phase).toBe("streaming");
    emit(delta(2, "\n\n"), delta(3, "Second line."), ended(payload(4, "completed")));
    await conversation.settled();

    expect(wispTurn(conversation)).toMatchObject({
      lines: ["First line.", "Second line."],
      outcome: "complete",
      note: null,
      writtenInAdvance: false,
    });
    const stored = store.written.at(-1)!.turns.at(-1)!;
    expect(stored.answeredBy).toEqual({
      model: "steady",
      route: "this_computer",
      host: "127.0.0.1:8080",
    });
    expect(listening()).toBe(0);
    // A run that ended by itself is not told to stop.
    expect(transport.commands()).toEqual(["wisp_answer_start"]);
  });

  it("keeps payloads that arrive before the start is answered, and ignores other runs' and unnamed ones", async () => {
    const start = deferred<unknown>();
    const { conversation, emit } = modelSetup(() => start.promise);
    conversation.ask("Q");
    await flush();
    emit(
      started(),
      { ...delta(1, "not mine"), runId: "q9-other" },
      { event: delta(1, "nobody's").event },
      "text",
      delta(1, "Mine."),
    );
    start.resolve({ runId, model: "steady", route: "this_computer", host: "h" });
    await flush();
    emit({ ...delta(2, "Other run."), runId: "q9-other", ended: true });
    emit(ended(payload(2, "completed")));
    await conversation.settled();
    expect(wispTurn(conversation)).toMatchObject({ lines: ["Mine."], outcome: "complete" });
  });

  it("shows the native sentence of a failure, and nothing that comes after the failure", async () => {
    const { conversation, emit, store, listening } = modelSetup();
    conversation.ask("Q");
    await flush();
    const note = "The model sent something TAVO could not read, so the answer stops there.";
    emit(started(), delta(1, "One."), {
      ...payload(2, "error", {
        error: { schemaVersion: 1, code: "schema_violation", runId, retryable: false },
      }),
      note,
      ended: true,
    });
    emit(delta(3, "After the end."));
    await conversation.settled();
    expect(wispTurn(conversation)).toMatchObject({
      lines: ["One."],
      outcome: "failed",
      errorCode: "schema_violation",
      note,
    });
    expect(store.written.at(-1)!.turns.at(-1)).toMatchObject({
      outcome: "failed",
      errorCode: "schema_violation",
      lines: ["One."],
    });
    expect(listening()).toBe(0);
  });

  const cutCases: [string, unknown[], string[], string][] = [
    [
      "after text: the text stays, marked unfinished",
      [started(), delta(1, "Half an")],
      ["Half an"],
      "interrupted",
    ],
    ["before any text", [started()], [], "internal"],
  ];
  it.each(cutCases)("ends a run the connection cut %s", async (_name, before, lines, code) => {
    const { conversation, emit, store, transport } = modelSetup();
    conversation.ask("Q");
    await flush();
    emit(...before, { runId, ended: true, note: brokeNote });
    await conversation.settled();
    expect(wispTurn(conversation)).toMatchObject({
      lines,
      outcome: "failed",
      errorCode: code,
      note: brokeNote,
    });
    const stored = store.written.at(-1)!.turns.at(-1)!;
    expect(stored).toMatchObject({ lines, outcome: "failed", errorCode: code });
    expect(transport.commands()).toEqual(["wisp_answer_start"]);
  });

  it("sends the stop the moment the writer stops, and shows what arrived as stopped", async () => {
    const { conversation, emit, transport, listening } = modelSetup();
    conversation.ask("Q");
    await flush();
    emit(started(), delta(1, "Some"));
    await flush();
    conversation.stop();
    // Synchronously: nothing waits for the next payload before telling the native side.
    expect(transport.calls.at(-1)).toEqual({ command: "wisp_answer_stop", args: { runId } });
    emit(delta(2, " more"), ended(payload(3, "cancelled")));
    await conversation.settled();
    expect(wispTurn(conversation)).toMatchObject({
      lines: ["Some"],
      outcome: "cancelled",
      note: wispTexts.stopped,
    });
    expect(listening()).toBe(0);
  });

  it("stops a run stopped before its start was answered, once more when the start arrives", async () => {
    const start = deferred<unknown>();
    const { conversation, transport, listening } = modelSetup(() => start.promise);
    conversation.ask("Q");
    await flush();
    conversation.stop();
    expect(transport.commands()).toEqual(["wisp_answer_start", "wisp_answer_stop"]);
    start.resolve({ runId, model: "steady", route: "this_computer", host: "h" });
    await conversation.settled();
    expect(transport.commands()).toEqual([
      "wisp_answer_start",
      "wisp_answer_stop",
      "wisp_answer_stop",
    ]);
    expect(wispTurn(conversation)).toMatchObject({ outcome: "cancelled", lines: [] });
    expect(listening()).toBe(0);
  });

  const malformed: [string, unknown][] = [
    ["a note that is not text", { ...delta(2, "x"), note: 42 }],
    ["a note too long to be a sentence", { ...delta(2, "x"), note: "n".repeat(1001) }],
    ["an ended flag that is not true or false", { ...delta(2, "x"), ended: "yes" }],
    ["neither an event nor an end", { runId }],
    ["an event whose sequence went back", delta(1, "again")],
    ["an event of another run inside", { runId, event: { ...delta(2, "x").event, runId: "q2" } }],
  ];
  it.each(malformed)(
    "ends the run at %s, tells it to stop and shows nothing after",
    async (_n, bad) => {
      const { conversation, emit, transport, listening } = modelSetup();
      conversation.ask("Q");
      await flush();
      emit(started(), delta(1, "Before."), bad);
      await flush();
      // The run is still going on the native side: it is told to stop.
      expect(transport.calls.at(-1)).toEqual({ command: "wisp_answer_stop", args: { runId } });
      emit(delta(3, "After."), ended(payload(4, "completed")));
      await conversation.settled();
      expect(wispTurn(conversation)).toMatchObject({
        lines: ["Before."],
        outcome: "failed",
        errorCode: "invalid_request",
        note: failureSentence("invalid_request"),
      });
      expect(transport.commands().filter((c) => c === "wisp_answer_stop")).toHaveLength(1);
      expect(listening()).toBe(0);
    },
  );

  const refusals: [string, unknown, string, string][] = [
    [
      "no model chosen",
      { code: "no_model", message: "Choose a model in Settings first." },
      "no_eligible_route",
      "Choose a model in Settings first.",
    ],
    [
      "a request too large",
      { code: "oversize_request", message: "Too large for the model." },
      "oversize_request",
      "Too large for the model.",
    ],
    ["a bare text", "command wisp_answer_start not found", "internal", failureSentence("internal")],
  ];
  it.each(refusals)(
    "fails a start refused for %s with its sentence",
    async (_n, reason, code, note) => {
      const { conversation, store, transport, listening } = modelSetup(() => {
        throw reason;
      });
      conversation.ask("Q");
      await conversation.settled();
      expect(wispTurn(conversation)).toMatchObject({ outcome: "failed", errorCode: code, note });
      expect(store.written.at(-1)!.turns.at(-1)!.answeredBy).toBeUndefined();
      expect(transport.commands()).toEqual(["wisp_answer_start"]);
      expect(listening()).toBe(0);
    },
  );

  it("refuses a start answered for another run, and stops the run it asked for", async () => {
    const { conversation, transport } = modelSetup(() => ({
      runId: "q7-other",
      model: "steady",
      route: "this_computer",
      host: "h",
    }));
    conversation.ask("Q");
    await conversation.settled();
    expect(wispTurn(conversation)).toMatchObject({
      outcome: "failed",
      errorCode: "invalid_request",
    });
    expect(transport.calls.at(-1)).toEqual({ command: "wisp_answer_stop", args: { runId } });
  });

  it("stops listening even when the channel hands its unsubscribe over late", async () => {
    const { transport, conversation, emit } = modelSetup();
    const listen = transport.listen.bind(transport);
    let unlistened = false;
    (transport as Transport).listen = (event, handler) => {
      const off = listen(event, handler);
      return Promise.resolve(() => {
        unlistened = true;
        off();
      });
    };
    conversation.ask("Q");
    await flush();
    emit(started(), ended(payload(1, "completed")));
    await conversation.settled();
    await flush();
    expect(unlistened).toBe(true);
  });

  it("says where its answers come from", () => {
    const client = new WispModelClient(new TestTransport());
    const here = new ModelAnswerer(client, { route: "this_computer", model: "steady", host: "x" });
    const there = new ModelAnswerer(client, {
      route: "service",
      model: "big-1",
      host: "api.example.com",
    });
    expect([here.answersFrom, here.routeProfileId]).toEqual([
      "Answers come from steady on this computer",
      "model.this-computer.v1",
    ]);
    expect([there.answersFrom, there.routeProfileId]).toEqual([
      "Answers come from big-1 at api.example.com",
      "model.service.v1",
    ]);
  });
});
