import { describe, expect, it } from "vitest";
import { pythonTexts, runTexts } from "../messages";
import { loadWithinLimit, pythonLoadMs, type LoadTimers } from "./python-load";

/** A clock the test advances itself: the limit is never waited out. */
function manualClock() {
  let now = 0;
  const due: { at: number; run: () => void; cleared: boolean }[] = [];
  const timers: LoadTimers = {
    setTimer: (run, ms) => {
      const timer = { at: now + ms, run, cleared: false };
      due.push(timer);
      return timer;
    },
    clearTimer: (timer) => void ((timer as { cleared: boolean }).cleared = true),
  };
  const advance = async (ms: number) => {
    now += ms;
    for (const timer of due)
      if (!timer.cleared && timer.at <= now) ((timer.cleared = true), timer.run());
    await Promise.resolve();
  };
  return { timers, advance, due };
}

const never = () => new Promise<string>(() => undefined);
const failure = () => "load failed";

describe("loading the Python runtime's files", () => {
  it("gives up on a file that never arrives at the load limit, not before, with its own sentence", async () => {
    const clock = manualClock();
    const outcome = loadWithinLimit(never, failure, new AbortController().signal, clock.timers);
    let settled = false;
    void outcome.then(() => (settled = true));
    await clock.advance(pythonLoadMs - 1);
    expect(settled).toBe(false);
    await clock.advance(1);
    expect(await outcome).toEqual({ ok: false, text: pythonTexts.slowLoad, expired: true });
    expect(pythonLoadMs).toBe(60_000);
    expect(pythonTexts.slowLoad).not.toBe(pythonTexts.slowStart);
  });

  it.each([
    ["files that arrive", () => Promise.resolve("files"), { ok: true, files: "files" }],
    [
      "a load that fails",
      () => Promise.reject(new Error("404")),
      { ok: false, text: "load failed", expired: false },
    ],
  ] as const)("answers %s and clears the limit", async (_name, load, expected) => {
    const clock = manualClock();
    expect(
      await loadWithinLimit(load, failure, new AbortController().signal, clock.timers),
    ).toEqual(expected);
    expect(clock.due.every((timer) => timer.cleared)).toBe(true);
  });

  it("ends a run stopped while its files load as cancelled", async () => {
    const clock = manualClock();
    const stop = new AbortController();
    const outcome = loadWithinLimit(never, failure, stop.signal, clock.timers);
    stop.abort();
    expect(await outcome).toEqual({ ok: false, text: runTexts.cancelled, expired: false });
    expect(clock.due.every((timer) => timer.cleared)).toBe(true);
  });
});
