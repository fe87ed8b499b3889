// The interface's side of one run in a dedicated worker (JavaScript, TypeScript, SQL): a fresh
// worker per run, one request, and the first of answer, failure, cancellation or the watchdog
// settles the run and ends the worker.

import { maxSourceChars, watchdogGraceMs, type RunLimits } from "./limits";
import { runTexts } from "./messages";
import { errorResult, readRunResult, type RunResult } from "./run-result";

/** The slice of a worker a run uses, so the run can be tested without a browser. */
export interface RunWorker {
  postMessage(message: unknown): void;
  terminate(): void;
  addEventListener(type: string, listener: (event: Event) => void): void;
  removeEventListener(type: string, listener: (event: Event) => void): void;
}

export interface WorkerRunRequest {
  readonly source: string;
  readonly limits: RunLimits;
  readonly signal: AbortSignal;
  /** Starts the runtime's module worker; throwing means the sandbox could not start. */
  readonly startWorker: () => RunWorker;
}

export function runInWorker(request: WorkerRunRequest): Promise<RunResult> {
  const { source, limits, signal } = request;
  if (signal.aborted) return Promise.resolve(errorResult(runTexts.cancelled));
  if (source.length > maxSourceChars) return Promise.resolve(errorResult(runTexts.tooLarge));
  let worker: RunWorker;
  try {
    worker = request.startWorker();
  } catch {
    return Promise.resolve(errorResult(runTexts.sandboxNoStart));
  }
  return new Promise<RunResult>((resolve) => {
    let settled = false;
    const settle = (result: RunResult) => {
      if (settled) return;
      settled = true;
      clearTimeout(watchdog);
      signal.removeEventListener("abort", onAbort);
      worker.removeEventListener("message", onMessage);
      worker.removeEventListener("error", onError);
      worker.removeEventListener("messageerror", onUnreadable);
      worker.terminate();
      resolve(result);
    };
    const onMessage = (event: Event) =>
      settle(
        readRunResult(
          event instanceof MessageEvent ? event.data : undefined,
          limits.maxOutputChars,
        ),
      );
    const onError = () => settle(errorResult(runTexts.sandboxStopped));
    const onUnreadable = () => settle(errorResult(runTexts.unreadable));
    const onAbort = () => settle(errorResult(runTexts.cancelled));
    const watchdog = setTimeout(
      () => settle(errorResult(runTexts.timeLimit)),
      limits.timeoutMs + watchdogGraceMs,
    );
    worker.addEventListener("message", onMessage);
    worker.addEventListener("error", onError);
    worker.addEventListener("messageerror", onUnreadable);
    signal.addEventListener("abort", onAbort);
    try {
      worker.postMessage({
        source,
        timeoutMs: limits.timeoutMs,
        maxOutputChars: limits.maxOutputChars,
      });
    } catch {
      settle(errorResult(runTexts.sandboxNoStart));
    }
  });
}

/** How a runtime starts its module worker for one run, under a name the inspector shows. */
export function moduleWorkerStarter(url: string | URL, name: string): () => RunWorker {
  return () => new Worker(url, { type: "module", name });
}
