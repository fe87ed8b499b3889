// TypeScript's entry in the runtime registry. Only the loader is here: the type-stripping
// transform, the engine and their worker load when a TypeScript block first runs.

import { runTitles } from "../messages";
import { loadOnce, registerRuntime } from "../runtime-registry";

registerRuntime("typescript", {
  runTitle: runTitles.isolated,
  load: loadOnce(async () => (await import("./typescript-runtime")).typescriptRuntime),
});
