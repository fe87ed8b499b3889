import { afterEach, describe, expect, it, vi } from "vitest";
import { runTexts } from "./messages";
import { run } from "./run-client";
import { readRunResult } from "./run-result";
import { registerRuntime } from "./runtime-registry";
import { runInWorker, type RunWorker } from "./worker-run";

const signal = () => new AbortController().signal;

describe("running a block", () => {
  it("refuses a language that is only edited, and a runnable one without a runtime", async () => {
    expect(await run("rust", "fn main() {}", { signal: signal() })).toEqual({
      kind: "error",
      text: runTexts.notSupported,
    });
    expect(await run("py", "print(1)", { signal: signal() })).toEqual({
      kind: "error",
      text: runTexts.notSupported,
    });
  });

  it("hands the runtime clamped limits and checks what it answers", async () => {
    const seen: unknown[] = [];
    registerRuntime("javascript", {
      runTitle: "t",
      load: async () => ({
        run: async (request) => {
          seen.push(request.limits);
          return { kind: "text", text: "x".repeat(500) };
        },
      }),
    });
    const result = await run(" JS ", "1", {
      signal: signal(),
      limits: { timeoutMs: 1, maxOutputChars: 1 },
    });
    expect(seen).toEqual([{ timeoutMs: 50, maxOutputChars: 128 }]);
    expect(result).toEqual({ kind: "text", text: "x".repeat(128) });
  });

  it.each([
    ["a runtime that throws", () => Promise.reject(new Error("boom")), "boom"],
    ["a runtime that throws nothing readable", () => Promise.reject(42), runTexts.couldNotRun],
    [
      "a runtime that answers nonsense",
      () => Promise.resolve({ kind: "html", html: "<b>" }),
      runTexts.unreadable,
    ],
  ])("turns %s into an error result", async (_name, answer, text) => {
    registerRuntime("typescript", { runTitle: "t", load: async () => ({ run: answer }) });
    expect(await run("ts", "1", { signal: signal() })).toEqual({ kind: "error", text });
  });
});

describe("reading a sandbox's answer", () => {
  const columns = ["a", "b"];
  it.each([
    ["text without text", { kind: "text" }, { kind: "error", text: runTexts.unreadable }],
    [
      "a table with a non-text column",
      { kind: "table", columns: [1], rows: [] },
      { kind: "error", text: runTexts.unreadable },
    ],
    [
      "a table with 25 columns",
      { kind: "table", columns: Array.from({ length: 25 }, String), rows: [] },
      { kind: "error", text: runTexts.unreadable },
    ],
    [
      "a table with 201 rows",
      { kind: "table", columns, rows: Array.from({ length: 201 }, () => [1, 2]) },
      { kind: "error", text: runTexts.unreadable },
    ],
    [
      "a table with a row that is not a list",
      { kind: "table", columns, rows: [{ a: 1 }] },
      { kind: "error", text: runTexts.unreadable },
    ],
    [
      "a table over the output limit",
      { kind: "table", columns, rows: [["x".repeat(200), 1]] },
      { kind: "error", text: runTexts.outputLimit },
    ],
    [
      "a table within the limit",
      { kind: "table", columns, rows: [[1, { n: 2 }]], text: "log" },
      { kind: "table", columns, rows: [[1, { n: 2 }]], text: "log" },
    ],
    [
      "an error cut to the limit",
      { kind: "error", text: "e".repeat(300) },
      { kind: "error", text: "e".repeat(128) },
    ],
    [
      "an svg that is not text",
      { kind: "svg", svg: 1 },
      { kind: "error", text: runTexts.unreadable },
    ],
    ["a list", [], { kind: "error", text: runTexts.unreadable }],
  ])("%s", (_name, raw, expected) => {
    expect(readRunResult(raw, 128)).toEqual(expected);
  });
});

/** A worker that answers as it is told; records what happened to it. */
class ScriptedWorker extends EventTarget implements RunWorker {
  posted: unknown[] = [];
  terminated = false;
  constructor(private readonly onPost: (worker: ScriptedWorker) => void) {
    super();
  }
  postMessage(message: unknown): void {
    this.posted.push(message);
    this.onPost(this);
  }
  terminate(): void {
    this.terminated = true;
  }
  answer(data: unknown): void {
    this.dispatchEvent(new MessageEvent("message", { data }));
  }
}

describe("a run in a worker", () => {
  const limits = { timeoutMs: 100, maxOutputChars: 200 };
  afterEach(() => vi.useRealTimers());

  it("posts one request and settles with the checked answer, ending the worker", async () => {
    let worker: ScriptedWorker | null = null;
    const result = await runInWorker({
      source: "return 42",
      limits,
      signal: signal(),
      startWorker: () =>
        (worker = new ScriptedWorker((w) => w.answer({ kind: "text", text: "42" }))),
    });
    expect(result).toEqual({ kind: "text", text: "42" });
    expect(worker!.posted).toEqual([{ source: "return 42", timeoutMs: 100, maxOutputChars: 200 }]);
    expect(worker!.terminated).toBe(true);
  });

  it.each([
    [
      "a worker error",
      (w: ScriptedWorker) => w.dispatchEvent(new Event("error")),
      runTexts.sandboxStopped,
    ],
    [
      "an unreadable message",
      (w: ScriptedWorker) => w.dispatchEvent(new Event("messageerror")),
      runTexts.unreadable,
    ],
    ["an answer of the wrong shape", (w: ScriptedWorker) => w.answer("42"), runTexts.unreadable],
  ])("settles on %s", async (_name, act, text) => {
    let worker: ScriptedWorker | null = null;
    const result = await runInWorker({
      source: "1",
      limits,
      signal: signal(),
      startWorker: () => (worker = new ScriptedWorker(act)),
    });
    expect(result).toEqual({ kind: "error", text });
    expect(worker!.terminated).toBe(true);
  });

  it("stops a silent worker at the watchdog, and a cancelled one at once", async () => {
    vi.useFakeTimers();
    const silent = new ScriptedWorker(() => undefined);
    const timed = runInWorker({
      source: "while(true){}",
      limits,
      signal: signal(),
      startWorker: () => silent,
    });
    vi.advanceTimersByTime(100 + 2999);
    let settled = false;
    void timed.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    vi.advanceTimersByTime(1);
    expect(await timed).toEqual({ kind: "error", text: runTexts.timeLimit });
    expect(silent.terminated).toBe(true);

    const controller = new AbortController();
    const cancelledWorker = new ScriptedWorker(() => undefined);
    const cancelled = runInWorker({
      source: "1",
      limits,
      signal: controller.signal,
      startWorker: () => cancelledWorker,
    });
    controller.abort();
    expect(await cancelled).toEqual({ kind: "error", text: runTexts.cancelled });
    expect(cancelledWorker.terminated).toBe(true);
  });

  it("starts nothing for a cancelled run, an oversized source or a worker that cannot start", async () => {
    const controller = new AbortController();
    controller.abort();
    const never = () => {
      throw new Error("no worker expected");
    };
    expect(
      await runInWorker({ source: "1", limits, signal: controller.signal, startWorker: never }),
    ).toEqual({ kind: "error", text: runTexts.cancelled });
    expect(
      await runInWorker({
        source: "x".repeat(100_001),
        limits,
        signal: signal(),
        startWorker: never,
      }),
    ).toEqual({ kind: "error", text: runTexts.tooLarge });
    expect(
      await runInWorker({ source: "1", limits, signal: signal(), startWorker: never }),
    ).toEqual({ kind: "error", text: runTexts.sandboxNoStart });
  });
});
