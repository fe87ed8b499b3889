// SQL's entry in the runtime registry. Only the loader is here: the worker and SQLite load
// when an SQL block first runs.

import { runTitles } from "../messages";
import { loadOnce, registerRuntime } from "../runtime-registry";

registerRuntime("sql", {
  runTitle: runTitles.sql,
  load: loadOnce(async () => (await import("./sql-runtime")).sqlRuntime),
});
