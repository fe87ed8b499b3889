// How Wisp reaches an answerer: one request in, a stream of events out. The events are checked
// by the asking flow before anything is shown, so an answerer is never trusted to be well formed.

import type { ReadableStore } from "../../shell/observable";
import type { WispRequest } from "../contract/request";
import type { AnsweredBy, ModelRoute } from "../model/model-wire";

/** What an answerer learnt about one run besides its events. */
export interface RunReport {
  /** The model that took the question, once its run was under way. */
  readonly answeredBy?: AnsweredBy;
  /** The answerer's own sentence about how the run failed or broke off. */
  readonly note?: string;
}

export interface AnswerPort {
  /** The answerer's route profile, when it answers on this device with fixed lines. */
  readonly routeProfileId: string;
  /** True when replies are written in advance rather than by a language model. */
  readonly writtenInAdvance: boolean;
  /** A model route shapes the request differently (history, route classes); absent: fixed lines. */
  readonly route?: ModelRoute;
  /** "Answers come from …", for an answerer that is a language model. */
  readonly answersFrom?: string;
  run(request: WispRequest, signal: AbortSignal): AsyncIterable<unknown>;
  /** Read once the run's stream has ended (or as soon as it started, for `answeredBy`). */
  report?(runId: string): RunReport | undefined;
}

/**
 * The answerer of the route chosen now. It changes when the writer picks another route in
 * Settings; a question already being answered keeps the answerer it started with.
 */
export interface AnswerSource extends ReadableStore<AnswerPort> {
  /** Resolves once the chosen route is known (the settings may still be on their way). */
  ready?(): Promise<void>;
}

export function isAnswerPort(value: AnswerPort | AnswerSource): value is AnswerPort {
  return "run" in value && typeof value.run === "function";
}

/** How long a question waits for the route's first reading before it is answered without it. */
export const firstReadWaitMs = 5000;

/** The source's answerer once its route is known, or as it is after `ms`. */
export async function currentAnswerer(
  source: AnswerSource,
  ms = firstReadWaitMs,
): Promise<AnswerPort> {
  const ready = source.ready?.();
  if (ready !== undefined) {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const limit = new Promise<void>((resolve) => (timer = setTimeout(resolve, ms)));
    await Promise.race([ready.catch(() => undefined), limit]);
    clearTimeout(timer);
  }
  return source.getSnapshot();
}

/** A source that always gives the same answerer. */
export function fixedSource(answerer: AnswerPort): AnswerSource {
  return { getSnapshot: () => answerer, subscribe: () => () => {} };
}
