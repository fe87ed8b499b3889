// The limits every run shares, the interface's and each runtime's alike.

export const maxSourceChars = 100_000;
export const tableMaxRows = 200;
export const tableMaxColumns = 24;
/** How much longer than its own time limit the interface waits for a worker to answer. */
export const watchdogGraceMs = 3000;
/** A rendered diagram may be far larger than console output; it is bounded by the sanitiser. */
export const maxSvgChars = 1_000_000;

export const timeoutLimits = { min: 50, max: 5000, fallback: 2000 } as const;
export const outputLimits = { min: 128, max: 32768, fallback: 32768 } as const;

function clamp(
  value: number | undefined,
  limits: { readonly min: number; readonly max: number; readonly fallback: number },
): number {
  if (value === undefined || !Number.isFinite(value)) return limits.fallback;
  return Math.min(limits.max, Math.max(limits.min, Math.round(value)));
}

export interface RunLimits {
  readonly timeoutMs: number;
  readonly maxOutputChars: number;
}

/** The limits a request carries: defaults for the missing, clamped into range. */
export function clampLimits(requested: Partial<RunLimits> = {}): RunLimits {
  return {
    timeoutMs: clamp(requested.timeoutMs, timeoutLimits),
    maxOutputChars: clamp(requested.maxOutputChars, outputLimits),
  };
}
