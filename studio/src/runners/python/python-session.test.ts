import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { pythonTexts, runTexts } from "../messages";
import type { RunResult } from "../run-result";
import {
  frameRemovalDelayMs,
  pythonStartupMs,
  watchPythonRun,
  type SessionPort,
} from "./python-session";

/** A port the test speaks through: what the run posted, and a way to answer it. */
class FakePort implements SessionPort {
  readonly posted: unknown[] = [];
  closed = false;
  private readonly listeners = new Map<string, Set<(event: MessageEvent) => void>>();

  postMessage(message: unknown): void {
    this.posted.push(message);
  }
  addEventListener(type: string, listener: (event: MessageEvent) => void): void {
    const set = this.listeners.get(type) ?? new Set();
    set.add(listener);
    this.listeners.set(type, set);
  }
  removeEventListener(type: string, listener: (event: MessageEvent) => void): void {
    this.listeners.get(type)?.delete(listener);
  }
  start(): void {}
  close(): void {
    this.closed = true;
  }
  answer(data: unknown, type = "message"): void {
    for (const listener of this.listeners.get(type) ?? []) {
      listener(new MessageEvent(type, { data }));
    }
  }
}

const limits = { timeoutMs: 2000, maxOutputChars: 128 };

function startRun(signal = new AbortController().signal) {
  const port = new FakePort();
  const removeFrame = vi.fn();
  const session = watchPythonRun({ port, limits, signal, removeFrame });
  let result: RunResult | undefined;
  void session.result.then((settled) => {
    result = settled;
  });
  const settledWith = async () => {
    await Promise.resolve();
    return result;
  };
  return { port, removeFrame, session, settledWith };
}

describe("watching a Python run", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each<[string, unknown, RunResult]>([
    ["a text answer", { kind: "text", text: "2\n" }, { kind: "text", text: "2\n" }],
    ["an error answer", { kind: "error", text: "boom" }, { kind: "error", text: "boom" }],
    [
      "an answer over the limit, cut",
      { kind: "text", text: "x".repeat(300) },
      { kind: "text", text: "x".repeat(128) },
    ],
    [
      "a text that is not text",
      { kind: "text", text: 42 },
      { kind: "error", text: pythonTexts.unreadable },
    ],
    [
      "a table",
      { kind: "table", columns: [], rows: [] },
      { kind: "error", text: pythonTexts.unreadable },
    ],
    ["a bare string", "text", { kind: "error", text: pythonTexts.unreadable }],
    [
      "a stop confirmation nobody asked for",
      { kind: "stopped" },
      { kind: "error", text: pythonTexts.unreadable },
    ],
  ])("settles on %s", async (_name, answer, expected) => {
    const { port, settledWith } = startRun();
    port.answer({ kind: "runtime-ready" });
    port.answer(answer);
    expect(await settledWith()).toEqual(expected);
    expect(port.posted).toEqual([{ kind: "stop" }]);
  });

  it("settles on a message the port could not read", async () => {
    const { port, settledWith } = startRun();
    port.answer(undefined, "messageerror");
    expect(await settledWith()).toEqual({ kind: "error", text: pythonTexts.unreadable });
  });

  it("gives the interpreter 20 seconds to start", async () => {
    const { port, settledWith } = startRun();
    vi.advanceTimersByTime(pythonStartupMs - 1);
    expect(await settledWith()).toBeUndefined();
    vi.advanceTimersByTime(1);
    expect(await settledWith()).toEqual({ kind: "error", text: pythonTexts.slowStart });
    expect(port.posted).toEqual([{ kind: "stop" }]);
  });

  it("gives the block its own time limit once the interpreter is ready", async () => {
    const { port, settledWith } = startRun();
    vi.advanceTimersByTime(pythonStartupMs - 10);
    port.answer({ kind: "runtime-ready" });
    vi.advanceTimersByTime(limits.timeoutMs - 1);
    expect(await settledWith()).toBeUndefined();
    vi.advanceTimersByTime(1);
    expect(await settledWith()).toEqual({ kind: "error", text: runTexts.timeLimit });
  });

  it.each([
    ["before it starts", false],
    ["while it runs", true],
  ])("is cancelled %s", async (_name, ready) => {
    const controller = new AbortController();
    const { port, settledWith } = startRun(controller.signal);
    if (ready) port.answer({ kind: "runtime-ready" });
    controller.abort();
    expect(await settledWith()).toEqual({ kind: "error", text: runTexts.cancelled });
    port.answer({ kind: "text", text: "late" });
    expect(await settledWith()).toEqual({ kind: "error", text: runTexts.cancelled });
  });

  it("is cancelled at once when asked before it began", async () => {
    const controller = new AbortController();
    controller.abort();
    const { settledWith } = startRun(controller.signal);
    expect(await settledWith()).toEqual({ kind: "error", text: runTexts.cancelled });
  });

  it("removes the frame when the frame confirms the stop", async () => {
    const { port, removeFrame } = startRun();
    port.answer({ kind: "text", text: "done" });
    expect(removeFrame).not.toHaveBeenCalled();
    port.answer({ kind: "stopped" });
    expect(removeFrame).toHaveBeenCalledTimes(1);
    expect(port.closed).toBe(true);
    vi.advanceTimersByTime(frameRemovalDelayMs);
    expect(removeFrame).toHaveBeenCalledTimes(1);
  });

  it("removes the frame shortly after settling when no confirmation comes", async () => {
    const { port, removeFrame, session, settledWith } = startRun();
    session.fail(pythonTexts.cannotStart);
    expect(await settledWith()).toEqual({ kind: "error", text: pythonTexts.cannotStart });
    vi.advanceTimersByTime(frameRemovalDelayMs - 1);
    expect(removeFrame).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(removeFrame).toHaveBeenCalledTimes(1);
    expect(port.closed).toBe(true);
    vi.advanceTimersByTime(pythonStartupMs);
    expect(port.posted).toEqual([{ kind: "stop" }]);
  });
});
