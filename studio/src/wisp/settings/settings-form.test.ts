import { describe, expect, it } from "vitest";
import { deferred, TestTransport } from "../../vault/test-transport";
import { wispSettingsTexts as texts } from "../messages";
import { WispModelClient } from "../model/model-client";
import { defaultSettingsView, type SettingsView } from "../model/model-wire";
import { fieldOfFailure, keyStatus, WispSettingsForm } from "./settings-form";

const settle = async () => {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
};

const stored = (change: Partial<SettingsView> = {}): SettingsView => ({
  ...defaultSettingsView,
  thisComputer: { address: "http://127.0.0.1:8080", model: "steady" },
  service: { address: "https://api.example.com", model: "big-1", key: "none" },
  ...change,
});

function setup(first: SettingsView = stored()) {
  let current = first;
  const transport = new TestTransport()
    .on("wisp_model_settings_read", () => current)
    .on("wisp_model_settings_write", (args) => {
      const service = args["service"] as { address: string; model: string };
      const thisComputer = args["thisComputer"] as { address: string; model: string };
      // The native side drops a trailing "/v1" from an address.
      const plain = (address: string) => address.replace(/\/v1\/?$/, "");
      const sameService = plain(service.address) === current.service.address;
      current = {
        mode: args["mode"] as SettingsView["mode"],
        thisComputer: { ...thisComputer, address: plain(thisComputer.address) },
        service: {
          ...service,
          address: plain(service.address),
          key: sameService ? current.service.key : "none",
        },
      };
      return current;
    })
    .on("wisp_model_list", () => ({ models: ["steady", "slow", 7] }));
  const adopted: SettingsView[] = [];
  const form = new WispSettingsForm(new WispModelClient(transport), {
    adopt: (view) => adopted.push(view),
  });
  return { transport, form, adopted, current: () => current };
}

describe("the Wisp section of Settings", () => {
  it("reads the settings into the fields, tells the route, and lists the local server's models", async () => {
    const { form, transport, adopted } = setup(stored({ mode: "this_computer" }));
    await form.load();
    await settle();
    expect(form.state.phase).toBe("ready");
    expect(form.state.fields).toMatchObject({
      mode: "this_computer",
      thisComputer: { address: "http://127.0.0.1:8080", model: "steady" },
      key: "",
    });
    expect(adopted).toHaveLength(1);
    expect(transport.calls[1]).toEqual({
      command: "wisp_model_list",
      args: { route: "this_computer", address: "http://127.0.0.1:8080" },
    });
    // Only names a model can have are offered.
    expect(form.state.lists.this_computer.models).toEqual(["steady", "slow"]);
  });

  it("does not ask a service for its models before a key is kept for its address", async () => {
    const { form, transport } = setup(stored({ mode: "service" }));
    await form.load();
    form.setMode("this_computer");
    form.setMode("service");
    await settle();
    expect(transport.commands().filter((c) => c === "wisp_model_list")).toHaveLength(1);
    expect(transport.calls.at(-1)!.args["route"]).toBe("this_computer");
  });

  it("says so outside the desktop program", () => {
    const form = new WispSettingsForm(null, { adopt: () => undefined });
    expect(form.state.phase).toBe("unavailable");
  });

  it("saves the choice as the wire carries it, and the fields take the saved form", async () => {
    const { form, transport, adopted } = setup();
    await form.load();
    form.setMode("this_computer");
    form.setRouteField("this_computer", "address", "  http://127.0.0.1:9999/v1 ");
    form.setRouteField("this_computer", "model", " slow ");
    await form.save();
    expect(transport.calls.find((c) => c.command === "wisp_model_settings_write")!.args).toEqual({
      mode: "this_computer",
      thisComputer: { address: "http://127.0.0.1:9999/v1", model: "slow" },
      service: { address: "https://api.example.com", model: "big-1" },
    });
    expect(form.state.fields.thisComputer).toEqual({
      address: "http://127.0.0.1:9999",
      model: "slow",
    });
    expect(adopted.at(-1)!.mode).toBe("this_computer");
    expect(form.state.note).toEqual({ text: texts.saved, tone: "info" });
  });

  it("sends a typed key once, to be kept for the saved service address, and never shows it again", async () => {
    const { form, transport, adopted } = setup();
    transport.on("wisp_model_key_write", () =>
      stored({ mode: "service", service: { ...stored().service, key: "keyring" } }),
    );
    await form.load();
    form.setMode("service");
    form.setKey("sk-secret");
    await form.save();
    expect(transport.commands().slice(-2)).toEqual([
      "wisp_model_settings_write",
      "wisp_model_key_write",
    ]);
    expect(transport.calls.at(-1)!.args).toEqual({ key: "sk-secret", keep: "keyring" });
    expect(form.state.fields.key).toBe("");
    expect(JSON.stringify(form.state)).not.toContain("sk-secret");
    expect(adopted.at(-1)!.service.key).toBe("keyring");
  });

  it("offers to keep the key for this run only when no keyring answers", async () => {
    const { form, transport } = setup();
    const keyringSentence =
      "The desktop's keyring is not available, so TAVO cannot keep the key. You can use it for this run only.";
    transport.on("wisp_model_key_write", (args) => {
      if (args["keep"] === "keyring")
        throw { code: "keyring_unavailable", message: keyringSentence };
      return stored({ mode: "service", service: { ...stored().service, key: "this_run" } });
    });
    await form.load();
    form.setMode("service");
    form.setKey("sk-secret");
    await form.save();
    expect(form.state).toMatchObject({ keyringOffer: true, errors: { key: keyringSentence } });
    // The settings themselves were saved; the key waits in its field.
    expect(form.state.view!.mode).toBe("service");
    expect(form.state.fields.key).toBe("sk-secret");
    await form.keepForThisRun();
    expect(transport.calls.at(-1)!.args).toEqual({ key: "sk-secret", keep: "this_run" });
    expect(form.state).toMatchObject({ keyringOffer: false, errors: {}, fields: { key: "" } });
    expect(keyStatus(form.state.view, form.state.fields.service.address)).toBe(
      texts.keyKeptThisRun,
    );
  });

  it("forgets the key", async () => {
    const { form, transport } = setup(
      stored({ mode: "service", service: { ...stored().service, key: "keyring" } }),
    );
    transport.on("wisp_model_key_clear", () => stored({ mode: "service" }));
    await form.load();
    await form.forgetKey();
    expect(transport.calls.at(-1)).toEqual({ command: "wisp_model_key_clear", args: {} });
    expect(form.state.view!.service.key).toBe("none");
  });

  const refusals: [string, string, string, "address" | "model" | "key" | null][] = [
    ["invalid_settings", "The address must start with https://.", "save", "address"],
    ["invalid_settings", "Choose a model for the service.", "save", "model"],
    ["invalid_settings", "The API key cannot be empty.", "save", "key"],
    ["invalid_settings", "These settings cannot be saved.", "save", null],
    ["unreachable", "Wisp could not reach the model at 127.0.0.1:9.", "test", "address"],
    [
      "not_compatible",
      "The server at h does not answer like a chat-completions server.",
      "test",
      "address",
    ],
    ["model_not_found", "The model nope is not on this server.", "test", "model"],
    ["refused_key", "The model service refused the API key.", "test", "key"],
    ["no_key", "Wisp has no API key for h. Add one in Settings.", "test", "key"],
    ["busy", "The model service is busy; try again in 7 seconds.", "test", null],
    ["timed_out", "The model took too long to answer, so Wisp stopped.", "test", null],
  ];
  it.each(refusals)(
    "shows a %s refusal (%s) of %s beside the field it names",
    async (code, message, action, field) => {
      const { form, transport } = setup();
      const refuse = () => {
        throw { code, message };
      };
      transport.on("wisp_model_settings_write", refuse).on("wisp_model_test", refuse);
      await form.load();
      form.setMode("service");
      await (action === "save" ? form.save() : form.test());
      if (field === null) {
        expect(form.state.errors).toEqual({});
        expect(form.state.note).toEqual({ text: message, tone: "error" });
      } else {
        expect(form.state.errors).toEqual({ [field]: message });
        expect(form.state.note).toBeNull();
      }
      expect(form.state.busy).toBeNull();
      // Changing the field named takes its sentence away.
      if (field === "key") form.setKey("x");
      else if (field !== null) form.setRouteField("service", field, "x");
      expect(form.state.errors).toEqual({});
    },
  );

  it("shows the sentence the test returns", async () => {
    const { form, transport } = setup();
    transport.on("wisp_model_test", () => ({ sentence: "steady at 127.0.0.1:8080 is ready." }));
    await form.load();
    form.setMode("this_computer");
    await form.test();
    expect(transport.calls.at(-1)!.args).toEqual({
      route: "this_computer",
      address: "http://127.0.0.1:8080",
      model: "steady",
    });
    expect(form.state.note).toEqual({ text: "steady at 127.0.0.1:8080 is ready.", tone: "info" });
  });

  it("drops a model list that arrives for an address no longer typed", async () => {
    const { form, transport } = setup();
    const answers = [deferred<unknown>(), deferred<unknown>()];
    let call = 0;
    transport.on("wisp_model_list", () => answers[call++]!.promise);
    await form.load();
    form.setMode("this_computer");
    form.setRouteField("this_computer", "address", "http://127.0.0.1:9000");
    const second = form.refreshModels();
    answers[1]!.resolve({ models: ["new-one"] });
    await second;
    answers[0]!.resolve({ models: ["old-one"] });
    await settle();
    expect(form.state.lists.this_computer).toMatchObject({
      models: ["new-one"],
      loading: false,
      address: "http://127.0.0.1:9000",
    });
  });

  it("reads a refused setting's field from its sentence only for invalid settings", () => {
    expect(
      fieldOfFailure("http_error", "The model server refused the question (HTTP 418)."),
    ).toBeNull();
    expect(fieldOfFailure("invalid_settings", "The service address is not https.")).toBe("address");
  });

  it("says whether a key is kept for the address typed now", () => {
    const kept = stored({ service: { address: "https://a.example", model: "m", key: "keyring" } });
    expect(keyStatus(null, "https://a.example")).toBe(texts.keyNone);
    expect(keyStatus(kept, "https://a.example")).toBe(texts.keyKeptKeyring);
    expect(keyStatus(kept, "https://b.example")).toBe(texts.keyForSavedAddress);
    expect(keyStatus(stored(), "https://api.example.com")).toBe(texts.keyNone);
  });
});
