// JavaScript's entry in the runtime registry. Only the loader is here: the engine and its worker
// load when a JavaScript block first runs.

import { runTitles } from "../messages";
import { loadOnce, registerRuntime } from "../runtime-registry";

registerRuntime("javascript", {
  runTitle: runTitles.isolated,
  load: loadOnce(async () => (await import("./javascript-runtime")).javascriptRuntime),
});
