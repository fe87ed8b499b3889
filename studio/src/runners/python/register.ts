// Python's entry in the runtime registry. Only the loader is here: the interpreter's files, its
// frame and its worker load when a Python block first runs.

import { runTitles } from "../messages";
import { loadOnce, registerRuntime } from "../runtime-registry";

registerRuntime("python", {
  runTitle: runTitles.isolated,
  load: loadOnce(async () => (await import("./python-runtime")).pythonRuntime),
});
