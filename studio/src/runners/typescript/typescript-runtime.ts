// The TypeScript runtime as the run client sees it: each run starts its own module worker.

import workerUrl from "./typescript-worker.ts?worker&url";
import type { Runtime } from "../runtime-registry";
import { moduleWorkerStarter, runInWorker } from "../worker-run";

export const typescriptRuntime: Runtime = {
  run: ({ source, signal, limits }) =>
    runInWorker({
      source,
      limits,
      signal,
      startWorker: moduleWorkerStarter(workerUrl, "tavo-typescript"),
    }),
};
