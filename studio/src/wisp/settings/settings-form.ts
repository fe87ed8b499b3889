// The Wisp section of Settings as state: where answers come from, each model route's address and
// model, the model lists the servers report, the API key being typed, "Test" and "Save". A saved
// choice is handed to the window's route at once, so the next question uses it. The key typed is
// sent once, to be kept for the saved service address, and never shown again.

import { Observable } from "../../shell/observable";
import { wispSettingsTexts as texts } from "../messages";
import type { WispModelClient } from "../model/model-client";
import {
  readFailure,
  type ModelRoute,
  type RouteSettings,
  type SettingsView,
  type WispMode,
} from "../model/model-wire";

export type FieldName = "address" | "model" | "key";
export type SettingsAction = "save" | "test" | "keep_this_run" | "forget_key";

export interface SettingsFields {
  readonly mode: WispMode;
  readonly thisComputer: RouteSettings;
  readonly service: RouteSettings;
  /** The key being typed; empty keeps whatever is kept for the address. */
  readonly key: string;
}

export interface ModelList {
  readonly models: readonly string[];
  readonly loading: boolean;
  /** The address the list was last asked of; null before the first asking. */
  readonly address: string | null;
}

export interface SettingsNote {
  readonly text: string;
  readonly tone: "error" | "info";
}

export interface WispSettingsState {
  readonly phase: "loading" | "ready" | "unavailable";
  /** The settings as last read or saved. */
  readonly view: SettingsView | null;
  readonly fields: SettingsFields;
  readonly lists: Readonly<Record<ModelRoute, ModelList>>;
  readonly busy: SettingsAction | null;
  /** Each sentence beside the field it names, for the route chosen now. */
  readonly errors: Readonly<Partial<Record<FieldName, string>>>;
  /** The test's sentence, a save's, or a failure that names no field. */
  readonly note: SettingsNote | null;
  /** No keyring answered: the typed key waits for "Keep for this run only". */
  readonly keyringOffer: boolean;
}

/** Where the chosen route's settings go once saved. */
export interface RouteTarget {
  adopt(view: SettingsView): void;
}

const noList: ModelList = { models: [], loading: false, address: null };

const emptyFields: SettingsFields = {
  mode: "written_in_advance",
  thisComputer: { address: "", model: "" },
  service: { address: "", model: "" },
  key: "",
};

function fieldsFrom(view: SettingsView, key = ""): SettingsFields {
  const { address, model } = view.service;
  return {
    mode: view.mode,
    thisComputer: { ...view.thisComputer },
    service: { address, model },
    key,
  };
}

// Failures of the list and the test say which part of the choice is wrong by their code.
const fieldsByCode: Readonly<Record<string, FieldName>> = {
  unreachable: "address",
  not_compatible: "address",
  model_not_found: "model",
  refused_key: "key",
  no_key: "key",
  keyring_unavailable: "key",
};

/** The field a failure's sentence is about, or null when it names none. */
export function fieldOfFailure(code: string, sentence: string): FieldName | null {
  const byCode = fieldsByCode[code];
  if (byCode !== undefined) return byCode;
  if (code !== "invalid_settings") return null;
  // A refused setting's sentence names its field.
  const said = sentence.toLowerCase();
  if (/\baddress\b/.test(said)) return "address";
  if (/\bkey\b/.test(said)) return "key";
  if (/\bmodel\b/.test(said)) return "model";
  return null;
}

/** What the key field says is kept for the service address typed now. */
export function keyStatus(view: SettingsView | null, address: string): string {
  if (view === null || view.service.key === "none") return texts.keyNone;
  if (address.trim() !== view.service.address) return texts.keyForSavedAddress;
  return view.service.key === "keyring" ? texts.keyKeptKeyring : texts.keyKeptThisRun;
}

export function isModelRoute(mode: WispMode): mode is ModelRoute {
  return mode !== "written_in_advance";
}

export class WispSettingsForm extends Observable<WispSettingsState> {
  private listSequence: Record<ModelRoute, number> = { this_computer: 0, service: 0 };

  constructor(
    private readonly client: WispModelClient | null,
    private readonly route: RouteTarget,
  ) {
    super({
      phase: client?.available === true ? "loading" : "unavailable",
      view: null,
      fields: emptyFields,
      lists: { this_computer: noList, service: noList },
      busy: null,
      errors: {},
      note: null,
      keyringOffer: false,
    });
  }

  get state(): WispSettingsState {
    return this.getSnapshot();
  }

  private patch(change: Partial<WispSettingsState>): void {
    this.set({ ...this.getSnapshot(), ...change });
  }

  async load(): Promise<void> {
    const client = this.client;
    if (client === null || !client.available) return;
    try {
      const view = await client.readSettings();
      this.route.adopt(view);
      this.patch({ phase: "ready", view, fields: fieldsFrom(view) });
    } catch (reason) {
      const failure = readFailure(reason, texts.commandFailed);
      this.patch({ phase: "ready", note: { text: failure.message, tone: "error" } });
      return;
    }
    this.listIfNew();
  }

  setMode(mode: WispMode): void {
    const state = this.state;
    if (state.fields.mode === mode) return;
    this.patch({ fields: { ...state.fields, mode }, errors: {}, note: null, keyringOffer: false });
    if (isModelRoute(mode)) this.listIfNew();
  }

  /** Asks for the chosen route's models when its address changed since the list was made. */
  listIfNew(): void {
    const mode = this.state.fields.mode;
    if (!isModelRoute(mode)) return;
    const address = this.state.fields[fieldKey(mode)].address.trim();
    const list = this.state.lists[mode];
    if (address === "" || address === list.address || list.loading) return;
    // A service lists its models only to a key, and a key belongs to the saved address.
    const view = this.state.view;
    if (mode === "service" && (view?.service.key === "none" || view?.service.address !== address))
      return;
    void this.refreshModels();
  }

  /** Changes the address or model of `route`; what was said about that field no longer holds. */
  setRouteField(route: ModelRoute, name: "address" | "model", value: string): void {
    const state = this.state;
    const key = fieldKey(route);
    const fields = { ...state.fields, [key]: { ...state.fields[key], [name]: value } };
    const { [name]: _dropped, ...errors } = state.errors;
    this.patch({ fields, errors, note: null });
  }

  setKey(key: string): void {
    const { key: _dropped, ...errors } = this.state.errors;
    this.patch({ fields: { ...this.state.fields, key }, errors, keyringOffer: false });
  }

  /** Asks the chosen route's server for its models. */
  async refreshModels(): Promise<void> {
    const client = this.client;
    const mode = this.state.fields.mode;
    if (client === null || !isModelRoute(mode)) return;
    const address = this.state.fields[fieldKey(mode)].address.trim();
    const sequence = ++this.listSequence[mode];
    const current = () =>
      sequence === this.listSequence[mode] &&
      this.state.fields[fieldKey(mode)].address.trim() === address;
    this.setList(mode, { ...this.state.lists[mode], loading: true, address });
    try {
      const models = await client.listModels(mode, address);
      if (!current()) return;
      this.setList(mode, { models, loading: false, address });
      // The server answered at this address: what was said against the address no longer holds.
      const { address: _answered, ...errors } = this.state.errors;
      this.patch({ errors });
    } catch (reason) {
      if (!current()) return;
      this.setList(mode, { models: [], loading: false, address });
      if (this.state.fields.mode === mode) this.fail(reason);
    }
  }

  private setList(route: ModelRoute, list: ModelList): void {
    this.patch({ lists: { ...this.state.lists, [route]: list } });
  }

  /** A failure's sentence beside the field it names, or as the section's note. */
  private fail(reason: unknown): void {
    const failure = readFailure(reason, texts.commandFailed);
    const field = fieldOfFailure(failure.code, failure.message);
    if (field === null) this.patch({ note: { text: failure.message, tone: "error" } });
    else this.patch({ errors: { ...this.state.errors, [field]: failure.message } });
    if (failure.code === "keyring_unavailable") this.patch({ keyringOffer: true });
  }

  private async run(action: SettingsAction, work: (client: WispModelClient) => Promise<void>) {
    const client = this.client;
    if (client === null || this.state.busy !== null) return;
    this.patch({ busy: action, errors: {}, note: null });
    try {
      await work(client);
    } catch (reason) {
      this.fail(reason);
    } finally {
      this.patch({ busy: null });
    }
  }

  /** The settings as the native side holds them now, for the route and the key's status. */
  private saved(view: SettingsView): void {
    this.route.adopt(view);
    this.patch({ view });
  }

  /** "Test": the chosen route's server is asked whether the model answers. */
  test(): Promise<void> {
    const mode = this.state.fields.mode;
    if (!isModelRoute(mode)) return Promise.resolve();
    const { address, model } = this.state.fields[fieldKey(mode)];
    return this.run("test", async (client) => {
      const sentence = await client.test(mode, address.trim(), model.trim());
      this.patch({ note: { text: sentence, tone: "info" } });
    });
  }

  /** "Save": the choice first, then a typed key for the service address just saved. */
  save(): Promise<void> {
    return this.run("save", async (client) => {
      const { fields } = this.state;
      const trimmed = (route: RouteSettings) => ({
        address: route.address.trim(),
        model: route.model.trim(),
      });
      const view = await client.writeSettings({
        mode: fields.mode,
        thisComputer: trimmed(fields.thisComputer),
        service: trimmed(fields.service),
      });
      const withKey = fields.mode === "service" && fields.key !== "";
      this.saved(view);
      // The fields take the saved form (an address's trailing "/v1" dropped, for one).
      this.patch({ fields: fieldsFrom(view, withKey ? fields.key : "") });
      if (withKey) {
        this.saved(await client.writeKey(fields.key, "keyring"));
        this.setKey("");
      }
      this.patch({ note: { text: texts.saved, tone: "info" } });
    });
  }

  /** The keyring is not there: the typed key is kept in memory until TAVO closes. */
  keepForThisRun(): Promise<void> {
    const key = this.state.fields.key;
    if (key === "") return Promise.resolve();
    return this.run("keep_this_run", async (client) => {
      this.saved(await client.writeKey(key, "this_run"));
      this.setKey("");
      this.patch({ note: { text: texts.saved, tone: "info" } });
    });
  }

  forgetKey(): Promise<void> {
    return this.run("forget_key", async (client) => {
      this.saved(await client.clearKey());
    });
  }
}

function fieldKey(route: ModelRoute): "thisComputer" | "service" {
  return route === "this_computer" ? "thisComputer" : "service";
}
