// Reading the one request a run's worker receives: field by field, with the shared limits
// applied again so a malformed message cannot widen them.

import { clampLimits } from "../limits";
import type { JavaScriptRequest } from "./run-javascript";

export function readRunRequest(data: unknown): JavaScriptRequest | null {
  if (typeof data !== "object" || data === null) return null;
  const { source, timeoutMs, maxOutputChars } = data as Record<string, unknown>;
  if (typeof source !== "string") return null;
  const limits = clampLimits({
    timeoutMs: typeof timeoutMs === "number" ? timeoutMs : undefined,
    maxOutputChars: typeof maxOutputChars === "number" ? maxOutputChars : undefined,
  });
  return { source, ...limits };
}
