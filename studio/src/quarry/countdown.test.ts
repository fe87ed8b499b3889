import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clockText, Countdown, type TimerSnapshot } from "./countdown";

describe("the session timer", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-03-01T10:00:00Z"));
  });
  afterEach(() => vi.useRealTimers());

  function countdown() {
    const seen: TimerSnapshot[] = [];
    const onDone = vi.fn();
    const timer = new Countdown((s) => seen.push(s), onDone);
    return { timer, seen, onDone };
  }

  it("keeps the remaining time exactly while paused", () => {
    const { timer, onDone } = countdown();
    timer.start(60_000);
    vi.advanceTimersByTime(20_000);
    expect(timer.getSnapshot()).toEqual({ phase: "running", remainingMs: 40_000 });
    timer.pause();
    vi.advanceTimersByTime(30_000);
    expect(timer.getSnapshot()).toEqual({ phase: "paused", remainingMs: 40_000 });
    timer.resume();
    vi.advanceTimersByTime(10_000);
    expect(timer.getSnapshot()).toEqual({ phase: "running", remainingMs: 30_000 });
    vi.advanceTimersByTime(30_000);
    expect(timer.getSnapshot()).toEqual({ phase: "done", remainingMs: 0 });
    expect(onDone).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(60_000);
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it("measures against the clock when the window is visible again", () => {
    const { timer, onDone } = countdown();
    timer.start(60_000);
    vi.advanceTimersByTime(10_000);
    // A hidden window: the clock moves on while no interval callback runs.
    vi.setSystemTime(Date.now() + 45_000);
    expect(timer.getSnapshot().remainingMs).toBe(50_000);
    timer.sync();
    expect(timer.getSnapshot()).toEqual({ phase: "running", remainingMs: 5_000 });
    vi.setSystemTime(Date.now() + 120_000);
    timer.sync();
    expect(timer.getSnapshot()).toEqual({ phase: "done", remainingMs: 0 });
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  it("does not run down while paused, whatever the clock did meanwhile", () => {
    const { timer, onDone } = countdown();
    timer.start(30_000);
    vi.advanceTimersByTime(5_000);
    timer.pause();
    vi.setSystemTime(Date.now() + 600_000);
    timer.sync();
    timer.resume();
    expect(timer.getSnapshot()).toEqual({ phase: "running", remainingMs: 25_000 });
    expect(onDone).not.toHaveBeenCalled();
  });

  it("stops without finishing", () => {
    const { timer, onDone } = countdown();
    timer.start(30_000);
    timer.stop();
    vi.advanceTimersByTime(60_000);
    expect(timer.getSnapshot().phase).toBe("idle");
    expect(onDone).not.toHaveBeenCalled();
  });

  it.each([
    [0, "00:00"],
    [1, "00:01"],
    [59_001, "01:00"],
    [180_000, "03:00"],
    [3_599_000, "59:59"],
    [3_600_000, "60:00"],
  ])("shows %i ms as %s", (ms, text) => {
    expect(clockText(ms)).toBe(text);
  });
});
