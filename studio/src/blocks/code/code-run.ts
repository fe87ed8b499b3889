// One block's run control: at most one run at a time, a new run or Stop abandons the one before,
// and a result that arrives for an abandoned run is dropped. It draws nothing; the block shows
// its snapshot.

import type { RunResult } from "../../runners/run-result";
import { codeTexts } from "./messages";

export type RunPhase = "idle" | "running" | "settled";

export interface RunSnapshot {
  readonly phase: RunPhase;
  /** The last result shown under the block, if any. */
  readonly result: RunResult | null;
  /** The code the shown result (or the running run) was made from. */
  readonly ranSource: string | null;
}

export type Runner = (source: string, signal: AbortSignal) => Promise<RunResult>;

export const idleRun: RunSnapshot = { phase: "idle", result: null, ranSource: null };

export class CodeRun {
  private snapshot: RunSnapshot;
  private current: AbortController | null = null;
  private readonly listeners = new Set<(snapshot: RunSnapshot) => void>();

  constructor(
    private readonly runner: Runner,
    initial: RunSnapshot = idleRun,
  ) {
    this.snapshot = initial;
  }

  getSnapshot(): RunSnapshot {
    return this.snapshot;
  }

  subscribe(listener: (snapshot: RunSnapshot) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private set(snapshot: RunSnapshot): void {
    this.snapshot = snapshot;
    for (const listener of this.listeners) listener(snapshot);
  }

  start(source: string): void {
    this.current?.abort();
    const controller = new AbortController();
    this.current = controller;
    this.set({ phase: "running", result: this.snapshot.result, ranSource: source });
    let answer: Promise<RunResult>;
    try {
      answer = this.runner(source, controller.signal);
    } catch (error) {
      answer = Promise.reject(error);
    }
    answer
      .catch((error: unknown): RunResult => {
        const message = error instanceof Error ? error.message : "";
        return { kind: "error", text: message !== "" ? message : codeTexts.couldNotRun };
      })
      .then((result) => {
        if (this.current !== controller || controller.signal.aborted) return;
        this.current = null;
        this.set({ phase: "settled", result, ranSource: source });
      });
  }

  /** Stop: the run is abandoned and the output says so. */
  stop(): void {
    if (this.snapshot.phase !== "running") return;
    this.abandon();
    this.set({
      phase: "settled",
      result: { kind: "text", text: codeTexts.stopped },
      ranSource: this.snapshot.ranSource,
    });
  }

  /** Shows a result an earlier drawing of the block kept, without running anything. */
  restore(result: RunResult, ranSource: string): void {
    if (this.snapshot.phase !== "idle") return;
    this.snapshot = { phase: "settled", result, ranSource };
  }

  clear(): void {
    this.abandon();
    this.set(idleRun);
  }

  /** Ends a running run without a word (the block went away or stopped being editable). */
  abandon(): void {
    this.current?.abort();
    this.current = null;
  }
}
