// How Wisp reaches an answerer: one request in, a stream of events out. The events are checked
// by the asking flow before anything is shown, so an answerer is never trusted to be well formed.

import type { WispRequest } from "../contract/request";

export interface AnswerPort {
  /** The answerer's route profile, when it answers on this device with fixed lines. */
  readonly routeProfileId: string;
  /** True when replies are written in advance rather than by a language model. */
  readonly writtenInAdvance: boolean;
  run(request: WispRequest, signal: AbortSignal): AsyncIterable<unknown>;
}
