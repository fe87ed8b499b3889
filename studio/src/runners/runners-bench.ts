// Measures, in the page, the time from asking for a run to its first result for a one-line
// JavaScript, SQL and Python block: cold (the first run after the page loaded, which also loads
// the runtime) and warm (later runs, each still in a fresh sandbox). Each is set against the
// round trip of an empty module worker measured alternately in the same page, so the ratios
// mean something on a busy machine. A language whose runtime the Studio does not have is
// reported as not available.

import roundTripAsset from "./round-trip-worker.ts?worker&url";
import type { RunLanguage } from "./languages";
import { run } from "./run-client";
import type { RunResult } from "./run-result";
import { runtimeFor } from "./runtime-registry";

export interface RunnerSubject {
  readonly language: RunLanguage;
  readonly source: string;
}

export const runnerSubjects: readonly RunnerSubject[] = [
  { language: "javascript", source: "return 1" },
  { language: "sql", source: "SELECT 1" },
  { language: "python", source: "print(1)" },
];

export type RunnerMeasure =
  | { readonly language: RunLanguage; readonly status: "not available" }
  | { readonly language: RunLanguage; readonly status: "failed"; readonly error: string }
  | {
      readonly language: RunLanguage;
      readonly status: "measured";
      readonly samples: number;
      readonly roundTripMedianMs: number;
      readonly coldMs: number;
      readonly warmMedianMs: number;
      /** coldMs / roundTripMedianMs */
      readonly coldRatio: number;
      /** warmMedianMs / roundTripMedianMs */
      readonly warmRatio: number;
    };

/** What a measurement needs from the page; handed in so the procedure can be checked alone. */
export interface RunnerBenchPage {
  readonly now: () => number;
  readonly available: (language: RunLanguage) => boolean;
  readonly run: (language: RunLanguage, source: string) => Promise<RunResult>;
  /** One message to a fresh empty module worker and its answer. */
  readonly roundTrip: () => Promise<void>;
}

export function median(values: readonly number[]): number {
  if (values.length === 0) return Number.NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

async function timed<T>(page: RunnerBenchPage, work: () => Promise<T>) {
  const start = page.now();
  const value = await work();
  return { value, ms: page.now() - start };
}

async function measureSubject(
  page: RunnerBenchPage,
  subject: RunnerSubject,
  samples: number,
): Promise<RunnerMeasure> {
  const { language, source } = subject;
  if (!page.available(language)) return { language, status: "not available" };
  const roundTrips: number[] = [];
  const warm: number[] = [];
  roundTrips.push((await timed(page, page.roundTrip)).ms);
  const cold = await timed(page, () => page.run(language, source));
  if (cold.value.kind === "error") return { language, status: "failed", error: cold.value.text };
  for (let sample = 0; sample < samples; sample += 1) {
    roundTrips.push((await timed(page, page.roundTrip)).ms);
    const later = await timed(page, () => page.run(language, source));
    if (later.value.kind === "error") {
      return { language, status: "failed", error: later.value.text };
    }
    warm.push(later.ms);
  }
  const roundTripMedianMs = median(roundTrips);
  const warmMedianMs = median(warm);
  return {
    language,
    status: "measured",
    samples,
    roundTripMedianMs,
    coldMs: cold.ms,
    warmMedianMs,
    coldRatio: cold.ms / roundTripMedianMs,
    warmRatio: warmMedianMs / roundTripMedianMs,
  };
}

/** Measures each subject in turn after one unmeasured round trip has loaded the empty worker. */
export async function measureRunnersOn(
  page: RunnerBenchPage,
  samples: number,
  subjects: readonly RunnerSubject[] = runnerSubjects,
): Promise<RunnerMeasure[]> {
  await page.roundTrip();
  const measures: RunnerMeasure[] = [];
  for (const subject of subjects) measures.push(await measureSubject(page, subject, samples));
  return measures;
}

function emptyWorkerRoundTrip(): Promise<void> {
  return new Promise((resolve, reject) => {
    const worker = new Worker(roundTripAsset, { type: "module", name: "tavo-round-trip" });
    const end = (settle: () => void) => {
      worker.terminate();
      settle();
    };
    worker.addEventListener("message", () => end(resolve), { once: true });
    worker.addEventListener("error", () => end(() => reject(new Error("worker failed"))), {
      once: true,
    });
    worker.postMessage("ping");
  });
}

/** Every runtime registration the Studio has, loaded as the code blocks would load them. */
const registrations = import.meta.glob("./*/register.ts");

export async function measureRunners(
  options: { readonly samples?: number } = {},
): Promise<RunnerMeasure[]> {
  await Promise.all(Object.values(registrations).map((load) => load()));
  return measureRunnersOn(
    {
      now: () => performance.now(),
      available: (language) => runtimeFor(language) !== undefined,
      run: (language, source) => run(language, source, { signal: new AbortController().signal }),
      roundTrip: emptyWorkerRoundTrip,
    },
    options.samples ?? 5,
  );
}
