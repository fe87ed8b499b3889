import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { IdleTimer, type Clock } from "./idle-timer";

const fakeClock: Clock = {
  now: () => Date.now(),
  setTimeout: (callback, ms) => setTimeout(callback, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

describe("IdleTimer", () => {
  let changes: boolean[];
  let timer: IdleTimer;
  beforeEach(() => {
    vi.useFakeTimers();
    changes = [];
    timer = new IdleTimer(fakeClock, 550, (idle) => changes.push(idle));
  });
  afterEach(() => {
    timer.dispose();
    vi.useRealTimers();
  });

  it("goes idle the delay after the last activity, not the first", () => {
    timer.activity();
    vi.advanceTimersByTime(400);
    timer.activity();
    vi.advanceTimersByTime(400);
    expect(timer.isIdle).toBe(false);
    vi.advanceTimersByTime(149);
    expect(timer.isIdle).toBe(false);
    vi.advanceTimersByTime(1);
    expect(changes).toEqual([true]);
  });

  it("keeps one timer however often activity comes", () => {
    for (let i = 0; i < 50; i += 1) {
      timer.activity();
      vi.advanceTimersByTime(10);
    }
    expect(vi.getTimerCount()).toBe(1);
  });

  it("is solid again at the first activity after going idle, and idle again later", () => {
    timer.activity();
    vi.advanceTimersByTime(550);
    timer.activity();
    expect(changes).toEqual([true, false]);
    vi.advanceTimersByTime(550);
    expect(changes).toEqual([true, false, true]);
  });

  it("stops when disposed", () => {
    timer.activity();
    timer.dispose();
    vi.advanceTimersByTime(2000);
    expect(changes).toEqual([]);
  });
});
