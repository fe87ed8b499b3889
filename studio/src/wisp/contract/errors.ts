// The error record an answer fails with, its codes, and which codes are worth asking again for.

export const errorCodes = [
  "invalid_request",
  "oversize_request",
  "unsupported_route_class",
  "unsupported_output_schema",
  "no_eligible_route",
  "route_unavailable",
  "provider_timeout",
  "provider_transient",
  "provider_rejected",
  "schema_violation",
  "deadline_exceeded",
  "interrupted",
  "internal",
] as const;

export type ErrorCode = (typeof errorCodes)[number];

const codeSet: ReadonlySet<string> = new Set(errorCodes);

export function isErrorCode(value: unknown): value is ErrorCode {
  return typeof value === "string" && codeSet.has(value);
}

/** The run id of a failure that cannot be tied to a request's own run id. */
export const uncorrelatedRunId = "uncorrelated";

export interface ErrorRecord {
  readonly schemaVersion: 1;
  readonly code: ErrorCode;
  readonly runId: string;
  readonly retryable: boolean;
  readonly retryAfterMs?: number;
}

const retryableCodes: ReadonlySet<ErrorCode> = new Set<ErrorCode>([
  "provider_timeout",
  "provider_transient",
  "route_unavailable",
]);

export function retryable(code: ErrorCode): boolean {
  return retryableCodes.has(code);
}

export function errorRecord(code: ErrorCode, runId: string, retryAfterMs?: number): ErrorRecord {
  const record: ErrorRecord = { schemaVersion: 1, code, runId, retryable: retryable(code) };
  return retryAfterMs === undefined ? record : { ...record, retryAfterMs };
}
