// The answerer of this build: on the device, deterministic in shape, composing its reply from
// fixed lines after a short pause, so nothing the writer types ever leaves the machine.

import type { StreamEvent } from "../contract/events";
import type { WispRequest } from "../contract/request";
import { responderLines } from "../messages";
import type { AnswerPort } from "./answer-port";

export const localRouteProfileId = "local-deterministic.on-device.v1";
export const localResponderPauseMs = 750;

/** Waits `ms`; resolves false instead when `signal` aborts first. */
export type Delay = (ms: number, signal: AbortSignal) => Promise<boolean>;

export const timerDelay: Delay = (ms, signal) =>
  new Promise((resolve) => {
    if (signal.aborted) {
      resolve(false);
      return;
    }
    const onAbort = () => {
      clearTimeout(timer);
      resolve(false);
    };
    const timer = setTimeout(() => {
      signal.removeEventListener("abort", onAbort);
      resolve(true);
    }, ms);
    signal.addEventListener("abort", onAbort, { once: true });
  });

export interface LocalResponderOptions {
  readonly random?: () => number;
  readonly delay?: Delay;
}

/** Picks at random from a list, never the same entry twice in a row. */
class FreshPicker {
  private previous = -1;

  constructor(
    private readonly options: readonly string[],
    private readonly random: () => number,
  ) {}

  pick(): string {
    const choices = this.options.length - (this.previous >= 0 ? 1 : 0);
    let index = Math.min(choices - 1, Math.floor(this.random() * choices));
    if (this.previous >= 0 && index >= this.previous) index += 1;
    this.previous = index;
    return this.options[index]!;
  }
}

export class LocalResponder implements AnswerPort {
  readonly routeProfileId = localRouteProfileId;
  readonly writtenInAdvance = true;
  private readonly delay: Delay;
  private readonly openings: FreshPicker;
  private readonly questions: FreshPicker;

  constructor(options: LocalResponderOptions = {}) {
    const random = options.random ?? Math.random;
    this.delay = options.delay ?? timerDelay;
    this.openings = new FreshPicker(responderLines.openings, random);
    this.questions = new FreshPicker(responderLines.questions, random);
  }

  /** The reply's lines for a context text. */
  compose(contextText: string): string[] {
    const lines = [this.openings.pick()];
    if (contextText.trim() !== "") lines.push(responderLines.hesitation);
    lines.push(this.questions.pick());
    return lines;
  }

  async *run(request: WispRequest, signal: AbortSignal): AsyncGenerator<StreamEvent> {
    const runId = request.runId;
    let sequence = 0;
    const base = () => ({ schemaVersion: 1 as const, runId, sequence: sequence++ });
    if (signal.aborted) {
      yield { ...base(), type: "cancelled" };
      return;
    }
    yield {
      ...base(),
      type: "started",
      routePrivacyProfileId: localRouteProfileId,
      outputSchemaId: request.outputSchemaId,
    };
    const reply = this.compose(request.providerContext.items.map((item) => item.text).join("\n\n"));
    if (!(await this.delay(localResponderPauseMs, signal)) || signal.aborted) {
      yield { ...base(), type: "cancelled" };
      return;
    }
    for (const [index, line] of reply.entries()) {
      yield { ...base(), type: "text_delta", text: index === 0 ? line : `\n\n${line}` };
    }
    yield { ...base(), type: "completed" };
  }
}
