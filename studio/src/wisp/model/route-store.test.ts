import { describe, expect, it } from "vitest";
import { deferred, TestTransport } from "../../vault/test-transport";
import { absentTransport } from "../../vault/transport";
import { WispConversation } from "../conversation/conversation";
import { clock, RecordingStore } from "../conversation/conversation-fixtures";
import { wispTexts } from "../messages";
import { LocalResponder, type Delay } from "../responder/local-responder";
import { WispIds } from "../threads/ids";
import { WispModelClient } from "./model-client";
import { defaultSettingsView, type SettingsView } from "./model-wire";
import { WispRoute } from "./route-store";

const view = (change: Partial<SettingsView> = {}): SettingsView => ({
  ...defaultSettingsView,
  thisComputer: { address: "http://127.0.0.1:8080", model: "steady" },
  service: { address: "https://api.example.com:8443/base", model: "big-1", key: "keyring" },
  ...change,
});

function routeWith(read: () => unknown) {
  const transport = new TestTransport().on("wisp_model_settings_read", read);
  return { transport, route: new WispRoute(new WispModelClient(transport)) };
}

describe("the route answers come from", () => {
  const choices: [string, Partial<SettingsView>, string | null][] = [
    ["written in advance", { mode: "written_in_advance" }, null],
    [
      "a model on this computer",
      { mode: "this_computer" },
      "Answers come from steady on this computer",
    ],
    ["a model service", { mode: "service" }, "Answers come from big-1 at api.example.com:8443"],
    [
      "a route whose model is not named",
      { mode: "this_computer", thisComputer: { address: "http://127.0.0.1:8080", model: "" } },
      null,
    ],
  ];
  it.each(choices)("reads the settings when made: %s", async (_name, change, answersFrom) => {
    const { route, transport } = routeWith(() => view(change));
    await route.ready();
    expect(transport.commands()).toEqual(["wisp_model_settings_read"]);
    const answerer = route.getSnapshot();
    expect(answerer.answersFrom ?? null).toBe(answersFrom);
    expect(answerer.writtenInAdvance).toBe(answersFrom === null);
  });

  it("answers with the local responder where there is no program, or the reading fails", async () => {
    const absent = new WispRoute(new WispModelClient(absentTransport));
    const none = new WispRoute(null);
    const { route: failing } = routeWith(() => {
      throw { code: "io", message: "unreadable" };
    });
    for (const route of [absent, none, failing]) {
      await route.ready();
      expect(route.getSnapshot()).toBeInstanceOf(LocalResponder);
    }
  });

  it("changes its answerer only when the chosen model changes", async () => {
    const { route } = routeWith(() => view({ mode: "this_computer" }));
    await route.ready();
    const first = route.getSnapshot();
    let changes = 0;
    route.subscribe(() => (changes += 1));
    route.adopt(view({ mode: "this_computer" }));
    expect(route.getSnapshot()).toBe(first);
    route.adopt(view({ mode: "service" }));
    route.adopt(view({ mode: "written_in_advance" }));
    expect(changes).toBe(2);
    expect(route.getSnapshot()).toBeInstanceOf(LocalResponder);
  });

  it("does not let a reading that started before a save undo it", async () => {
    const read = deferred<unknown>();
    const { route } = routeWith(() => read.promise);
    route.adopt(view({ mode: "service" }));
    read.resolve(view({ mode: "written_in_advance" }));
    await route.ready();
    expect(route.getSnapshot().answersFrom).toBe("Answers come from big-1 at api.example.com:8443");
  });
});

describe("a conversation following the route", () => {
  /** A local responder whose pause lasts until the test lets it go. */
  function heldLocal() {
    let go: ((value: boolean) => void) | null = null;
    const delay: Delay = () => new Promise((resolve) => (go = resolve));
    return { local: new LocalResponder({ delay, random: () => 0 }), release: () => go?.(true) };
  }

  function setup(read: () => unknown, local = new LocalResponder()) {
    const transport = new TestTransport()
      .on("wisp_model_settings_read", read)
      .on("wisp_answer_start", (args) => ({
        runId: (args["request"] as { runId: string }).runId,
        model: "steady",
        route: "this_computer",
        host: "127.0.0.1:8080",
      }))
      .on("wisp_answer_stop", () => null);
    const route = new WispRoute(new WispModelClient(transport), local);
    const conversation = new WispConversation({
      answerer: route,
      store: new RecordingStore(),
      ids: new WispIds(() => 0),
      now: clock,
    });
    return { transport, route, conversation };
  }

  it("shows where answers come from and whether they are written in advance, as the route changes", async () => {
    const { route, conversation } = setup(() => view());
    await route.ready();
    expect(conversation.state).toMatchObject({ writtenInAdvance: true, answersFrom: null });
    route.adopt(view({ mode: "this_computer" }));
    expect(conversation.state).toMatchObject({
      writtenInAdvance: false,
      answersFrom: "Answers come from steady on this computer",
    });
    conversation.dispose();
    route.adopt(view({ mode: "service" }));
    // A conversation no longer shown does not follow.
    expect(conversation.state.answersFrom).toBe("Answers come from steady on this computer");
  });

  it("finishes a run with the answerer it started with, and asks the next through the new route", async () => {
    const { local, release } = heldLocal();
    const { route, conversation, transport } = setup(() => view(), local);
    await route.ready();
    conversation.ask("First?");
    await new Promise((resolve) => setTimeout(resolve, 0));
    route.adopt(view({ mode: "this_computer" }));
    release();
    await conversation.settled();
    expect(conversation.state.turns[1]).toMatchObject({
      outcome: "complete",
      lines: expect.arrayContaining([expect.any(String)]),
    });
    expect(transport.commands()).not.toContain("wisp_answer_start");

    conversation.ask("Second?");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(transport.commands()).toContain("wisp_answer_start");
    const request = transport.calls.find((c) => c.command === "wisp_answer_start")!.args[
      "request"
    ] as { providerContext: { items: { label: string }[] } };
    // The model is told the earlier question and the answer written in advance.
    expect(request.providerContext.items.map((i) => i.label)).toEqual([
      "turn-1-you",
      "turn-1-wisp",
      "message",
    ]);
    conversation.stop();
    expect(conversation.state.turns.at(-1)!.note).toBe(wispTexts.stoppedBeforeStart);
  });

  it("waits for the first reading of the route before asking", async () => {
    const read = deferred<unknown>();
    const { conversation, transport } = setup(() => read.promise);
    conversation.ask("Q");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(transport.commands()).toEqual(["wisp_model_settings_read"]);
    read.resolve(view({ mode: "this_computer" }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(transport.commands()).toContain("wisp_answer_start");
    conversation.stop();
    await conversation.settled();
  });
});
