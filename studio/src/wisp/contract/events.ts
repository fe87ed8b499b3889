// Answer stream events and their validation: the shared fields, exactly the fields of each known
// type, a strictly increasing sequence, a size bound and the forbidden keys. Events of a type this
// Studio does not know are skipped, but their sequence must still move forward.

import { isErrorCode, retryable, type ErrorRecord } from "./errors";
import { findForbiddenKey } from "./forbidden-keys";
import type { WispRequest } from "./request";
import { isIdentifier, isInteger, isRecord, utf8Length } from "./values";

export const eventByteLimit = 65536;

export interface ProposalOutput {
  readonly kind: "untrusted_model_output";
  readonly outputSchemaId: string;
  readonly json: string;
}

interface EventBase {
  readonly schemaVersion: 1;
  readonly runId: string;
  readonly sequence: number;
}

export type StreamEvent = EventBase &
  (
    | {
        readonly type: "started";
        readonly routePrivacyProfileId: string;
        readonly outputSchemaId: string;
      }
    | { readonly type: "text_delta"; readonly text: string }
    | { readonly type: "clarification"; readonly question: string }
    | { readonly type: "insufficient_context"; readonly advisory: string }
    | { readonly type: "evidence_attribution"; readonly label: string }
    | { readonly type: "proposal_candidate"; readonly output: ProposalOutput }
    | {
        readonly type: "usage";
        readonly inputTokens: number;
        readonly outputTokens: number;
        readonly routeAttempts: number;
      }
    | { readonly type: "completed" }
    | { readonly type: "cancelled" }
    | { readonly type: "error"; readonly error: ErrorRecord }
  );

export type StreamEventType = StreamEvent["type"];

const fieldsByType: Record<StreamEventType, readonly string[]> = {
  started: ["routePrivacyProfileId", "outputSchemaId"],
  text_delta: ["text"],
  clarification: ["question"],
  insufficient_context: ["advisory"],
  evidence_attribution: ["label"],
  proposal_candidate: ["output"],
  usage: ["inputTokens", "outputTokens", "routeAttempts"],
  completed: [],
  cancelled: [],
  error: ["error"],
};

const baseFields = ["schemaVersion", "runId", "sequence", "type"];

function isKnownType(type: string): type is StreamEventType {
  return Object.prototype.hasOwnProperty.call(fieldsByType, type);
}

function hasExactly(value: Record<string, unknown>, fields: readonly string[]): boolean {
  const keys = Object.keys(value);
  return keys.length === fields.length && fields.every((field) => field in value);
}

function isCount(value: unknown, min: number): value is number {
  return isInteger(value) && value >= min;
}

function isErrorRecord(value: unknown): value is ErrorRecord {
  if (!isRecord(value)) return false;
  const fields = ["schemaVersion", "code", "runId", "retryable"];
  if ("retryAfterMs" in value) fields.push("retryAfterMs");
  if (!hasExactly(value, fields)) return false;
  if (value["schemaVersion"] !== 1 || !isErrorCode(value["code"])) return false;
  if (!isIdentifier(value["runId"])) return false;
  if (value["retryable"] !== retryable(value["code"])) return false;
  return !("retryAfterMs" in value) || isCount(value["retryAfterMs"], 0);
}

function isProposal(value: unknown): value is ProposalOutput {
  return (
    isRecord(value) &&
    hasExactly(value, ["kind", "outputSchemaId", "json"]) &&
    value["kind"] === "untrusted_model_output" &&
    isIdentifier(value["outputSchemaId"]) &&
    typeof value["json"] === "string"
  );
}

function typeFieldsValid(
  type: StreamEventType,
  value: Record<string, unknown>,
  labels: ReadonlySet<string>,
): boolean {
  switch (type) {
    case "started":
      return isIdentifier(value["routePrivacyProfileId"]) && isIdentifier(value["outputSchemaId"]);
    case "text_delta":
      return typeof value["text"] === "string";
    case "clarification":
      return typeof value["question"] === "string";
    case "insufficient_context":
      return typeof value["advisory"] === "string";
    case "evidence_attribution":
      return typeof value["label"] === "string" && labels.has(value["label"]);
    case "proposal_candidate":
      return isProposal(value["output"]);
    case "usage":
      return (
        isCount(value["inputTokens"], 0) &&
        isCount(value["outputTokens"], 0) &&
        isCount(value["routeAttempts"], 1)
      );
    case "completed":
    case "cancelled":
      return true;
    case "error":
      return isErrorRecord(value["error"]);
  }
}

export type EventCheck =
  | { readonly kind: "event"; readonly event: StreamEvent }
  | { readonly kind: "ignored" }
  | { readonly kind: "invalid" };

/** Checks the events of one run in order; remembers the last sequence it accepted. */
export class StreamChecker {
  private lastSequence = -1;
  private readonly labels: ReadonlySet<string>;

  constructor(private readonly request: WispRequest) {
    this.labels = new Set(request.providerContext.items.map((item) => item.label));
  }

  check(value: unknown): EventCheck {
    if (!isRecord(value)) return { kind: "invalid" };
    const sequence = value["sequence"];
    if (!isCount(sequence, 0) || sequence <= this.lastSequence) return { kind: "invalid" };
    if (value["schemaVersion"] !== 1 || value["runId"] !== this.request.runId)
      return { kind: "invalid" };
    const type = value["type"];
    if (typeof type !== "string") return { kind: "invalid" };
    if (findForbiddenKey(value) !== null) return { kind: "invalid" };
    let text: string;
    try {
      text = JSON.stringify(value);
    } catch {
      return { kind: "invalid" };
    }
    if (utf8Length(text) > eventByteLimit) return { kind: "invalid" };
    this.lastSequence = sequence;
    if (!isKnownType(type)) return { kind: "ignored" };
    if (!hasExactly(value, [...baseFields, ...fieldsByType[type]])) return { kind: "invalid" };
    if (!typeFieldsValid(type, value, this.labels)) return { kind: "invalid" };
    return { kind: "event", event: value as unknown as StreamEvent };
  }
}
