// The JavaScript runtime as the run client sees it: each run starts its own module worker.

import workerUrl from "./javascript-worker.ts?worker&url";
import type { Runtime } from "../runtime-registry";
import { moduleWorkerStarter, runInWorker } from "../worker-run";

export const javascriptRuntime: Runtime = {
  run: ({ source, signal, limits }) =>
    runInWorker({
      source,
      limits,
      signal,
      startWorker: moduleWorkerStarter(workerUrl, "tavo-javascript"),
    }),
};
