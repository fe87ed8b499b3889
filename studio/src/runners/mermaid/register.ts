// Mermaid's entry in the runtime registry. Only the loader is here: the renderer, the engine's
// address and the sanitiser load when a diagram is first rendered.

import { runTitles } from "../messages";
import { registerRuntime } from "../runtime-registry";

registerRuntime("mermaid", {
  runTitle: runTitles.mermaid,
  load: async () => {
    const { renderMermaid } = await import("./mermaid-renderer");
    return {
      run: ({ source, signal, theme }) => renderMermaid(source, { signal, theme }),
    };
  },
});
