// What the model commands and the `wisp://stream` event carry, read field by field: a value the
// native side sends is never trusted to have the shape it should. Readers answer a value with a
// default per field, or null where nothing usable arrived.

import { isRecord, readOneOf, readString } from "../../shell/fields";

export const wispModes = ["written_in_advance", "this_computer", "service"] as const;
export type WispMode = (typeof wispModes)[number];
export type ModelRoute = Exclude<WispMode, "written_in_advance">;
export const modelRoutes: readonly ModelRoute[] = ["this_computer", "service"];

export const keyKeeps = ["keyring", "this_run", "none"] as const;
export type KeyKept = (typeof keyKeeps)[number];

export const defaultThisComputerAddress = "http://127.0.0.1:11434";

export interface RouteSettings {
  readonly address: string;
  readonly model: string;
}

export interface SettingsView {
  readonly mode: WispMode;
  readonly thisComputer: RouteSettings;
  readonly service: RouteSettings & { readonly key: KeyKept };
}

export const defaultSettingsView: SettingsView = {
  mode: "written_in_advance",
  thisComputer: { address: defaultThisComputerAddress, model: "" },
  service: { address: "", model: "", key: "none" },
};

/** The model a turn was answered by, as the run's start reported it and the thread keeps it. */
export interface AnsweredBy {
  readonly model: string;
  readonly route: ModelRoute;
  readonly host: string;
}

const modelNameLimit = 256;
const hostLimit = 1024;
// A note is one sentence for the writer; anything longer is not one of ours.
export const noteLimit = 1000;

const controlCharacter = /[\u0000-\u001f\u007f]/;

/** 1–256 characters, none of them a control character. */
export function isModelName(value: unknown): value is string {
  return (
    typeof value === "string" &&
    value.length > 0 &&
    value.length <= modelNameLimit &&
    !controlCharacter.test(value)
  );
}

function isHost(value: unknown): value is string {
  return (
    typeof value === "string" &&
    value.length > 0 &&
    value.length <= hostLimit &&
    !controlCharacter.test(value)
  );
}

/** `{model, route, host}` exactly, each valid; null otherwise. */
export function readAnsweredBy(value: unknown): AnsweredBy | null {
  if (!isRecord(value)) return null;
  const keys = Object.keys(value);
  if (keys.length !== 3) return null;
  const { model, route, host } = value;
  const knownRoute = readOneOf(route, modelRoutes);
  if (!isModelName(model) || knownRoute === undefined || !isHost(host)) return null;
  return { model, route: knownRoute, host };
}

function readRoute(value: unknown, fallback: RouteSettings): RouteSettings {
  if (!isRecord(value)) return fallback;
  return {
    address: readString(value["address"]) ?? fallback.address,
    model: readString(value["model"]) ?? fallback.model,
  };
}

export function readSettingsView(value: unknown): SettingsView {
  if (!isRecord(value)) return defaultSettingsView;
  const service = isRecord(value["service"]) ? value["service"] : {};
  return {
    mode: readOneOf(value["mode"], wispModes) ?? defaultSettingsView.mode,
    thisComputer: readRoute(value["thisComputer"], defaultSettingsView.thisComputer),
    service: {
      ...readRoute(service, defaultSettingsView.service),
      key: readOneOf(service["key"], keyKeeps) ?? "none",
    },
  };
}

/** A rejected model command: its code and the sentence the writer is shown. */
export class WispModelFailure extends Error {
  constructor(
    readonly code: string,
    message: string,
    /** False when the native side sent no sentence and `message` is the Studio's own. */
    readonly fromNative: boolean,
  ) {
    super(message);
  }
}

export const bridgeFailureCode = "bridge";

/** Every rejection as a failure; a value without a sentence gets `fallback`. */
export function readFailure(reason: unknown, fallback: string): WispModelFailure {
  if (reason instanceof WispModelFailure) return reason;
  if (isRecord(reason)) {
    const code = readString(reason["code"]) ?? bridgeFailureCode;
    const message = readString(reason["message"]);
    if (message !== undefined && message.length > 0 && message.length <= noteLimit)
      return new WispModelFailure(code, message, true);
    return new WispModelFailure(code, fallback, false);
  }
  return new WispModelFailure(bridgeFailureCode, fallback, false);
}

export interface StartedRun extends AnsweredBy {
  readonly runId: string;
}

/** The answer of `wisp_answer_start`; null unless it names the run that was asked for. */
export function readStartedRun(value: unknown, runId: string): StartedRun | null {
  if (!isRecord(value) || value["runId"] !== runId) return null;
  const by = readAnsweredBy({ model: value["model"], route: value["route"], host: value["host"] });
  return by === null ? null : { runId, ...by };
}

export function readModelList(value: unknown): string[] {
  if (!isRecord(value) || !Array.isArray(value["models"])) return [];
  const seen = new Set<string>();
  for (const model of value["models"]) if (isModelName(model)) seen.add(model);
  return [...seen];
}

export function readTestSentence(value: unknown): string | null {
  if (!isRecord(value)) return null;
  const sentence = readString(value["sentence"]);
  return sentence !== undefined && sentence.length > 0 && sentence.length <= noteLimit
    ? sentence
    : null;
}

/** One `wisp://stream` payload, as far as it could be read. */
export type StreamPayload =
  | {
      readonly kind: "payload";
      readonly runId: string;
      readonly event: unknown;
      readonly note: string | null;
      readonly ended: boolean;
    }
  /** It names a run, but its other fields are not what a payload holds. */
  | { readonly kind: "malformed"; readonly runId: string }
  /** It names no run, so it cannot belong to any. */
  | { readonly kind: "unattributed" };

function isNote(value: unknown): value is string {
  return (
    typeof value === "string" &&
    value.trim().length > 0 &&
    value.length <= noteLimit &&
    !controlCharacter.test(value)
  );
}

export function readStreamPayload(value: unknown): StreamPayload {
  if (!isRecord(value) || typeof value["runId"] !== "string") return { kind: "unattributed" };
  const runId = value["runId"];
  const hasEvent = "event" in value;
  const hasNote = "note" in value;
  const ended = value["ended"];
  if (hasNote && !isNote(value["note"])) return { kind: "malformed", runId };
  if ("ended" in value && typeof ended !== "boolean") return { kind: "malformed", runId };
  // A payload says something: an event, or that the run ended.
  if (!hasEvent && ended !== true) return { kind: "malformed", runId };
  return {
    kind: "payload",
    runId,
    event: hasEvent ? value["event"] : undefined,
    note: hasNote ? (value["note"] as string) : null,
    ended: ended === true,
  };
}

/** The host and port of an address, as the writer reads it in "at <host>". */
export function hostOf(address: string): string {
  try {
    const host = new URL(address).host;
    return host.length > 0 ? host : address;
  } catch {
    return address;
  }
}
