// The SQL runtime on the interface's side: each run starts its own sandbox worker, so every
// run gets a fresh engine and an empty database. Time is bounded by the run's watchdog.

import workerAsset from "./sql-worker.ts?worker&url";
import type { Runtime } from "../runtime-registry";
import { moduleWorkerStarter, runInWorker } from "../worker-run";

export const sqlRuntime: Runtime = {
  run: ({ source, limits, signal }) =>
    runInWorker({
      source,
      limits,
      signal,
      startWorker: moduleWorkerStarter(workerAsset, "tavo-sql"),
    }),
};
