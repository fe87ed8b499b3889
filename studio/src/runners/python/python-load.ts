// Waiting for the interpreter's files with a limit of its own. Loading runs before the frame and
// its start-up timer exist, so a file that never arrives would otherwise leave the block
// "Running…" for ever. The limit is generous (a slow machine reading five megabytes is not a
// failure); the start-up limit counts only from the frame on.

import { pythonTexts, runTexts } from "../messages";

export const pythonLoadMs = 60_000;

/** The clock the limit runs on, replaceable so tests drive it instead of waiting it out. */
export interface LoadTimers {
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export const pageLoadTimers: LoadTimers = {
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};

export type LoadOutcome<T> =
  | { readonly ok: true; readonly files: T }
  | { readonly ok: false; readonly text: string; readonly expired: boolean };

/**
 * The files, or why there are none: the load's own failure, the limit, or the run being
 * stopped meanwhile.
 */
export function loadWithinLimit<T>(
  load: () => Promise<T>,
  failureText: (error: unknown) => string,
  signal: AbortSignal,
  timers: LoadTimers = pageLoadTimers,
): Promise<LoadOutcome<T>> {
  if (signal.aborted)
    return Promise.resolve({ ok: false, text: runTexts.cancelled, expired: false });
  return new Promise((settle) => {
    let done = false;
    const finish = (outcome: LoadOutcome<T>) => {
      if (done) return;
      done = true;
      timers.clearTimer(timer);
      signal.removeEventListener("abort", onAbort);
      settle(outcome);
    };
    const onAbort = () => finish({ ok: false, text: runTexts.cancelled, expired: false });
    const timer = timers.setTimer(
      () => finish({ ok: false, text: pythonTexts.slowLoad, expired: true }),
      pythonLoadMs,
    );
    signal.addEventListener("abort", onAbort, { once: true });
    load().then(
      (files) => finish({ ok: true, files }),
      (error: unknown) => finish({ ok: false, text: failureText(error), expired: false }),
    );
  });
}
