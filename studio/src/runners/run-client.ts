// Running a block: the one entry point the interface calls. It never throws: every failure,
// including one from a runtime that breaks its contract, comes back as an error result.

import { runLanguageOf } from "./languages";
import { clampLimits, type RunLimits } from "./limits";
import { runTexts } from "./messages";
import { errorResult, readRunResult, type RunResult } from "./run-result";
import { runtimeFor } from "./runtime-registry";

export interface RunOptions {
  readonly signal: AbortSignal;
  readonly limits?: Partial<RunLimits>;
  readonly theme?: "dark" | "default";
}

/** The theme diagrams are drawn in: dark for the dark and glassy themes. */
export function studioDiagramTheme(): "dark" | "default" {
  if (typeof document === "undefined") return "default";
  const theme = document.documentElement.getAttribute("data-theme");
  return theme === "dark" || theme === "glassy" ? "dark" : "default";
}

export async function run(token: string, source: string, options: RunOptions): Promise<RunResult> {
  const language = runLanguageOf(token);
  const entry = language === null ? undefined : runtimeFor(language);
  if (entry === undefined) return errorResult(runTexts.notSupported);
  const limits = clampLimits(options.limits);
  if (options.signal.aborted) return errorResult(runTexts.cancelled);
  try {
    const runtime = await entry.load();
    const raw = await runtime.run({
      source,
      signal: options.signal,
      limits,
      theme: options.theme ?? studioDiagramTheme(),
    });
    return readRunResult(raw, limits.maxOutputChars);
  } catch (error) {
    const message = error instanceof Error ? error.message : "";
    return errorResult(message !== "" ? message : runTexts.couldNotRun);
  }
}
