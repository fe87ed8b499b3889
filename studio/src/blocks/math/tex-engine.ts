// Loads the math engine on first use: the engine, its style sheet and its fonts. A failed load
// is forgotten, so the next equation tries again.

import type { TexEngine } from "./tex-render";

let loading: Promise<TexEngine> | null = null;
let loaded: TexEngine | null = null;

export function loadTexEngine(): Promise<TexEngine> {
  loading ??= Promise.all([import("katex"), import("./katex-styles")])
    .then(([katex, styles]) => {
      styles.installKatexStyles();
      loaded = katex.default;
      return loaded;
    })
    .catch((error: unknown) => {
      loading = null;
      throw error;
    });
  return loading;
}

/** The engine when it has already loaded, so blocks drawn later need not wait a turn. */
export function loadedTexEngine(): TexEngine | null {
  return loaded;
}
