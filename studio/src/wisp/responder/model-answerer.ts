// The answerer for a language model the native side reaches: the run is started with
// `wisp_answer_start`, and the `wisp://stream` payloads of that run are handed on as events for
// the asking flow to check. Stopping sends `wisp_answer_stop` at once; every way out of a run
// stops listening, and a run left before its end is told to stop.

import { errorRecord, isErrorCode, type ErrorCode } from "../contract/errors";
import type { WispRequest } from "../contract/request";
import { answersFromText } from "../messages";
import type { WispModelClient } from "../model/model-client";
import {
  readFailure,
  readStreamPayload,
  type AnsweredBy,
  type ModelRoute,
} from "../model/model-wire";
import type { AnswerPort, RunReport } from "./answer-port";

export const modelRouteProfiles: Record<ModelRoute, string> = {
  this_computer: "model.this-computer.v1",
  service: "model.service.v1",
};

/** The route and model chosen in Settings, with the host the writer is told about. */
export interface ModelChoice {
  readonly route: ModelRoute;
  readonly model: string;
  readonly host: string;
}

// Refusals of a start that are not error codes of the stream, as the closest code.
const startCodes: Record<string, ErrorCode> = {
  no_model: "no_eligible_route",
  no_key: "no_eligible_route",
  invalid_settings: "no_eligible_route",
};

function startFailureCode(code: string): ErrorCode {
  if (isErrorCode(code)) return code;
  return startCodes[code] ?? "internal";
}

/** Payloads of one run, waiting for the asking flow to take them. */
class Inbox {
  private items: unknown[] = [];
  private closed = false;
  private wake: (() => void) | null = null;

  push(item: unknown): void {
    if (this.closed) return;
    this.items.push(item);
    this.wake?.();
  }

  close(): void {
    this.closed = true;
    this.wake?.();
  }

  get isClosed(): boolean {
    return this.closed;
  }

  /** The next item; `done` once closed and emptied. */
  async next(): Promise<{ done: true } | { done: false; value: unknown }> {
    for (;;) {
      if (this.items.length > 0) return { done: false, value: this.items.shift() };
      if (this.closed) return { done: true };
      await new Promise<void>((resolve) => (this.wake = resolve));
      this.wake = null;
    }
  }
}

// Reports are read right after a run ends; a few are kept for runs whose turn is still open.
const keptReports = 32;

export class ModelAnswerer implements AnswerPort {
  readonly writtenInAdvance = false;
  readonly routeProfileId: string;
  readonly route: ModelRoute;
  readonly answersFrom: string;
  private readonly reports = new Map<string, RunReport>();

  constructor(
    private readonly client: WispModelClient,
    readonly choice: ModelChoice,
  ) {
    this.route = choice.route;
    this.routeProfileId = modelRouteProfiles[choice.route];
    this.answersFrom = answersFromText(choice.model, choice.route, choice.host);
  }

  report(runId: string): RunReport | undefined {
    return this.reports.get(runId);
  }

  private remember(runId: string, change: RunReport): void {
    this.reports.set(runId, { ...this.reports.get(runId), ...change });
    while (this.reports.size > keptReports) {
      const oldest = this.reports.keys().next().value;
      if (oldest === undefined) break;
      this.reports.delete(oldest);
    }
  }

  private sendStop(runId: string): void {
    this.client.stop(runId).catch(() => undefined);
  }

  async *run(request: WispRequest, signal: AbortSignal): AsyncGenerator<unknown> {
    const runId = request.runId;
    if (signal.aborted) return;
    const inbox = new Inbox();
    let ended = false;
    const onPayload = (value: unknown) => {
      if (inbox.isClosed) return;
      const payload = readStreamPayload(value);
      if (payload.kind === "unattributed" || payload.runId !== runId) return;
      if (payload.kind === "malformed") {
        // Handed on as it came: it is no event, so the run ends there as unreadable.
        inbox.push(value);
        inbox.close();
        return;
      }
      if (payload.note !== null) this.remember(runId, { note: payload.note });
      if (payload.event !== undefined) inbox.push(payload.event);
      if (payload.ended) {
        ended = true;
        inbox.close();
      }
    };
    const unsubscribe = subscription(this.client.onStream(onPayload));
    let started = false;
    // The stop goes out the moment the writer stops, not when the next payload arrives.
    const onAbort = () => {
      this.sendStop(runId);
      inbox.close();
    };
    signal.addEventListener("abort", onAbort, { once: true });
    try {
      // Listening begins before the start, so no payload of the run can go by unseen.
      let answer: Awaited<ReturnType<WispModelClient["start"]>>;
      try {
        answer = await this.client.start(request);
      } catch (reason) {
        if (signal.aborted) return;
        const failure = readFailure(reason, "");
        if (failure.fromNative) this.remember(runId, { note: failure.message });
        const code = startFailureCode(failure.code);
        yield {
          schemaVersion: 1,
          runId,
          sequence: 0,
          type: "error",
          error: errorRecord(code, runId),
        };
        return;
      }
      started = true;
      if (signal.aborted) {
        // The first stop may have reached the native side before the run existed there.
        this.sendStop(runId);
        return;
      }
      if (answer === null) {
        yield { runId, unreadableStart: true };
        return;
      }
      const answeredBy: AnsweredBy = {
        model: answer.model,
        route: answer.route,
        host: answer.host,
      };
      this.remember(runId, { answeredBy });
      for (;;) {
        const next = await inbox.next();
        if (next.done) return;
        yield next.value;
      }
    } finally {
      signal.removeEventListener("abort", onAbort);
      inbox.close();
      unsubscribe();
      // Left before the run said it ended: a terminal event already seen, or one refused.
      if (started && !ended && !signal.aborted) this.sendStop(runId);
    }
  }
}

/** An unsubscribe that works whether the channel gave it at once or later. */
function subscription(given: (() => void) | Promise<() => void>): () => void {
  if (typeof given === "function") return given;
  let done = false;
  let unlisten: (() => void) | null = null;
  void given.then(
    (fn) => {
      if (done) fn();
      else unlisten = fn;
    },
    () => undefined,
  );
  return () => {
    done = true;
    unlisten?.();
  };
}
