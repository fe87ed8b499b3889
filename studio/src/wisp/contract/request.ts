// The request Wisp sends to an answerer, and its validation: every field checked, no field
// beyond the known ones, no forbidden key at any depth, and a bound on the whole size.

import { errorRecord, uncorrelatedRunId, type ErrorRecord } from "./errors";
import { findForbiddenKey } from "./forbidden-keys";
import { isIdentifier, isInteger, isRecord, utf8Length } from "./values";

export const assistanceForms = [
  "clarification",
  "question",
  "explanation",
  "critique",
  "guidance",
  "alternatives",
  "example",
  "proposal",
  "rewrite",
  "continuation",
  "encouragement",
] as const;

/** Forms an answer may take; "silence" is one, but a request may never ask for it. */
export type AssistanceForm = (typeof assistanceForms)[number] | "silence";
export type RequestForm = (typeof assistanceForms)[number];
export type RouteClass = "local_deterministic" | "fast" | "quality";
export type RetentionClass = "none" | "transient" | "provider_default";
export type RegionClass = "eu" | "us" | "unrestricted";

export interface ContextItem {
  readonly label: string;
  readonly text: string;
}

export interface ProviderContext {
  readonly projectionVersion: number;
  readonly items: readonly ContextItem[];
}

export interface WispRequest {
  readonly schemaVersion: 1;
  readonly runId: string;
  readonly idempotencyKey: string;
  readonly taskType: string;
  readonly assistanceForm: RequestForm;
  readonly outputSchemaId: string;
  readonly policyPromptVersion: string;
  readonly locale: string;
  readonly routeClass: RouteClass;
  readonly providerContext: ProviderContext;
  readonly deadlineMs: number;
  readonly maxOutputTokens: number;
  readonly retentionClass: RetentionClass;
  readonly regionClass: RegionClass;
  readonly cancellationCorrelationId: string;
  readonly evaluationCohort?: string;
}

export const requestLimits = {
  bytes: 262144,
  items: 64,
  itemBytes: 32768,
  labelLength: 64,
  localeLength: 128,
  deadlineMs: 120000,
  maxOutputTokens: 8192,
} as const;

export type RequestCheck =
  | { readonly ok: true; readonly request: WispRequest }
  | { readonly ok: false; readonly error: ErrorRecord };

const identifierFields = [
  "runId",
  "idempotencyKey",
  "taskType",
  "outputSchemaId",
  "policyPromptVersion",
  "cancellationCorrelationId",
] as const;

const allowedFields: ReadonlySet<string> = new Set([
  "schemaVersion",
  ...identifierFields,
  "evaluationCohort",
  "assistanceForm",
  "locale",
  "routeClass",
  "providerContext",
  "deadlineMs",
  "maxOutputTokens",
  "retentionClass",
  "regionClass",
]);

const localePattern = /^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$/;

function oneOf(value: unknown, options: readonly string[]): boolean {
  return typeof value === "string" && options.includes(value);
}

function inRange(value: unknown, min: number, max: number): boolean {
  return isInteger(value) && value >= min && value <= max;
}

type Problem = "invalid" | "oversize" | null;

function checkContext(value: unknown): Problem {
  if (!isRecord(value)) return "invalid";
  if (Object.keys(value).some((key) => key !== "projectionVersion" && key !== "items"))
    return "invalid";
  const version = value["projectionVersion"];
  if (!isInteger(version) || version < 1) return "invalid";
  const items = value["items"];
  if (!Array.isArray(items)) return "invalid";
  const labels = new Set<string>();
  let oversize = items.length > requestLimits.items;
  for (const item of items) {
    if (!isRecord(item)) return "invalid";
    if (Object.keys(item).some((key) => key !== "label" && key !== "text")) return "invalid";
    const { label, text } = item;
    if (!isIdentifier(label) || typeof text !== "string") return "invalid";
    if (labels.has(label)) return "invalid";
    labels.add(label);
    if (label.length > requestLimits.labelLength) oversize = true;
    if (utf8Length(text) > requestLimits.itemBytes) oversize = true;
  }
  return oversize ? "oversize" : null;
}

function checkFields(value: Record<string, unknown>): Problem {
  if (Object.keys(value).some((key) => !allowedFields.has(key))) return "invalid";
  if (value["schemaVersion"] !== 1) return "invalid";
  if (identifierFields.some((field) => !isIdentifier(value[field]))) return "invalid";
  if ("evaluationCohort" in value && !isIdentifier(value["evaluationCohort"])) return "invalid";
  if (!oneOf(value["assistanceForm"], assistanceForms)) return "invalid";
  const locale = value["locale"];
  if (typeof locale !== "string" || locale.length > requestLimits.localeLength) return "invalid";
  if (!localePattern.test(locale)) return "invalid";
  if (!oneOf(value["routeClass"], ["local_deterministic", "fast", "quality"])) return "invalid";
  if (!inRange(value["deadlineMs"], 1, requestLimits.deadlineMs)) return "invalid";
  if (!inRange(value["maxOutputTokens"], 1, requestLimits.maxOutputTokens)) return "invalid";
  if (!oneOf(value["retentionClass"], ["none", "transient", "provider_default"])) return "invalid";
  if (!oneOf(value["regionClass"], ["eu", "us", "unrestricted"])) return "invalid";
  return checkContext(value["providerContext"]);
}

/** Checks a request as it would be sent; the error names the request's run id when it has one. */
export function checkRequest(value: unknown): RequestCheck {
  const ownRunId = isRecord(value) && isIdentifier(value["runId"]) ? value["runId"] : null;
  const fail = (code: "invalid_request" | "oversize_request"): RequestCheck => ({
    ok: false,
    error: errorRecord(code, ownRunId ?? uncorrelatedRunId),
  });
  if (!isRecord(value)) return fail("invalid_request");
  if (findForbiddenKey(value) !== null) return fail("invalid_request");
  const problem = checkFields(value);
  if (problem === "invalid") return fail("invalid_request");
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    return fail("invalid_request");
  }
  if (problem === "oversize" || utf8Length(text) > requestLimits.bytes)
    return fail("oversize_request");
  return { ok: true, request: value as unknown as WispRequest };
}
