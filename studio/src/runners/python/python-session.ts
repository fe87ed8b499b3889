// The interface's side of one Python run once its frame exists: it listens on the run's port,
// gives the interpreter 20 seconds to start and the block its own time limit once the
// interpreter is ready, and settles on the first answer, failure, cancellation or timer. Settling
// asks the frame to stop its worker and removes the frame when the frame confirms, or shortly
// after in any case.

import type { RunLimits } from "../limits";
import { pythonTexts, runTexts } from "../messages";
import { errorResult, type RunResult } from "../run-result";

export const pythonStartupMs = 20_000;
export const frameRemovalDelayMs = 100;

/** The slice of a MessagePort a run uses. */
export interface SessionPort {
  postMessage(message: unknown): void;
  addEventListener(type: "message" | "messageerror", listener: (event: MessageEvent) => void): void;
  removeEventListener(
    type: "message" | "messageerror",
    listener: (event: MessageEvent) => void,
  ): void;
  start(): void;
  close(): void;
}

export interface PythonSessionOptions {
  readonly port: SessionPort;
  readonly limits: RunLimits;
  readonly signal: AbortSignal;
  readonly removeFrame: () => void;
}

export interface PythonSession {
  readonly result: Promise<RunResult>;
  /** Settles the run with an error of the interface's own (for example, the frame is gone). */
  fail(text: string): void;
}

function kindOf(data: unknown): unknown {
  return typeof data === "object" && data !== null ? (data as { kind?: unknown }).kind : undefined;
}

export function watchPythonRun(options: PythonSessionOptions): PythonSession {
  const { port, limits, signal } = options;
  let settled = false;
  let removed = false;
  let resolveResult: (result: RunResult) => void = () => undefined;
  const result = new Promise<RunResult>((resolve) => {
    resolveResult = resolve;
  });
  let timer: ReturnType<typeof setTimeout> | undefined;
  let removalTimer: ReturnType<typeof setTimeout> | undefined;

  const remove = () => {
    if (removed) return;
    removed = true;
    clearTimeout(removalTimer);
    port.removeEventListener("message", onMessage);
    port.removeEventListener("messageerror", onUnreadable);
    port.close();
    options.removeFrame();
  };
  const settle = (settledWith: RunResult) => {
    if (settled) return;
    settled = true;
    clearTimeout(timer);
    signal.removeEventListener("abort", onAbort);
    resolveResult(settledWith);
    try {
      port.postMessage({ kind: "stop" });
    } catch {
      remove();
      return;
    }
    removalTimer = setTimeout(remove, frameRemovalDelayMs);
  };
  const fail = (text: string) => settle(errorResult(text));
  function onMessage(event: MessageEvent): void {
    const data: unknown = event.data;
    const kind = kindOf(data);
    if (settled) {
      if (kind === "stopped") remove();
      return;
    }
    if (kind === "runtime-ready") {
      clearTimeout(timer);
      timer = setTimeout(() => fail(runTexts.timeLimit), limits.timeoutMs);
      return;
    }
    const text = (data as { text?: unknown } | null)?.text;
    if ((kind === "text" || kind === "error") && typeof text === "string") {
      settle({ kind, text: text.slice(0, limits.maxOutputChars) });
      return;
    }
    fail(pythonTexts.unreadable);
  }
  function onUnreadable(): void {
    fail(pythonTexts.unreadable);
  }
  function onAbort(): void {
    fail(runTexts.cancelled);
  }

  timer = setTimeout(() => fail(pythonTexts.slowStart), pythonStartupMs);
  port.addEventListener("message", onMessage);
  port.addEventListener("messageerror", onUnreadable);
  port.start();
  if (signal.aborted) onAbort();
  else signal.addEventListener("abort", onAbort);
  return { result, fail };
}
