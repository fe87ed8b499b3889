// The runtimes the Studio has. A runtime registers itself for its language with a loader, so its
// engine is fetched only when a block of that language first runs; a language without a
// registered runtime offers no run at all.

import type { RunLimits } from "./limits";
import type { RunLanguage } from "./languages";

export interface RuntimeRequest {
  readonly source: string;
  readonly signal: AbortSignal;
  readonly limits: RunLimits;
  /** The Studio's theme ("dark" or "default"), for runtimes that draw. */
  readonly theme: "dark" | "default";
}

export interface Runtime {
  /** Settles with whatever the sandbox answered; the client checks it. */
  readonly run: (request: RuntimeRequest) => Promise<unknown>;
}

export interface RuntimeEntry {
  /** The Run button's title. */
  readonly runTitle: string;
  readonly load: () => Promise<Runtime>;
}

const runtimes = new Map<RunLanguage, RuntimeEntry>();

export function registerRuntime(language: RunLanguage, entry: RuntimeEntry): void {
  runtimes.set(language, entry);
}

export function runtimeFor(language: RunLanguage): RuntimeEntry | undefined {
  return runtimes.get(language);
}

/** Loads a runtime once; a failed load is forgotten so the next run tries again. */
export function loadOnce(load: () => Promise<Runtime>): () => Promise<Runtime> {
  let pending: Promise<Runtime> | null = null;
  return () => {
    pending ??= load().catch((error: unknown) => {
      pending = null;
      throw error;
    });
    return pending;
  };
}
