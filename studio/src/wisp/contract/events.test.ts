import { describe, expect, it } from "vitest";
import { StreamChecker } from "./events";
import { checkRequest, type WispRequest } from "./request";

const check = checkRequest({
  schemaVersion: 1,
  runId: "run-1",
  idempotencyKey: "run-1-idem",
  taskType: "conversation_turn",
  assistanceForm: "question",
  outputSchemaId: "conversation.turn.v1",
  policyPromptVersion: "policy.2026-08.v1",
  locale: "en-GB",
  routeClass: "local_deterministic",
  providerContext: {
    projectionVersion: 1,
    items: [
      { label: "request", text: "Q" },
      { label: "src-1", text: "S" },
    ],
  },
  deadlineMs: 30000,
  maxOutputTokens: 100,
  retentionClass: "none",
  regionClass: "unrestricted",
  cancellationCorrelationId: "run-1-cancel",
});
if (!check.ok) throw new Error("the fixture request must be valid");
const request: WispRequest = check.request;

const event = (sequence: number, type: string, fields: Record<string, unknown> = {}) => ({
  schemaVersion: 1,
  runId: "run-1",
  sequence,
  type,
  ...fields,
});

const errorRecord = { schemaVersion: 1, code: "provider_timeout", runId: "run-1", retryable: true };

describe("checking answer events", () => {
  const valid: [string, Record<string, unknown>][] = [
    ["started", { routePrivacyProfileId: "local.v1", outputSchemaId: "conversation.turn.v1" }],
    ["text_delta", { text: "" }],
    ["clarification", { question: "Which one?" }],
    ["insufficient_context", { advisory: "Add a source." }],
    ["evidence_attribution", { label: "src-1" }],
    [
      "proposal_candidate",
      { output: { kind: "untrusted_model_output", outputSchemaId: "x.v1", json: "{}" } },
    ],
    ["usage", { inputTokens: 0, outputTokens: 3, routeAttempts: 1 }],
    ["completed", {}],
    ["cancelled", {}],
    ["error", { error: errorRecord }],
    ["error", { error: { ...errorRecord, retryAfterMs: 500 } }],
  ];
  it.each(valid)("accepts %s with exactly its fields", (type, fields) => {
    expect(new StreamChecker(request).check(event(0, type, fields)).kind).toBe("event");
  });

  const invalid: [string, Record<string, unknown>][] = [
    ["a missing field", event(0, "started", { routePrivacyProfileId: "local.v1" })],
    ["an extra field", event(0, "completed", { text: "" })],
    ["a field of another type", event(0, "text_delta", { question: "x" })],
    ["text that is not text", event(0, "text_delta", { text: 1 })],
    ["a label the request did not send", event(0, "evidence_attribution", { label: "src-2" })],
    [
      "usage with zero route attempts",
      event(0, "usage", { inputTokens: 0, outputTokens: 0, routeAttempts: 0 }),
    ],
    [
      "usage with negative tokens",
      event(0, "usage", { inputTokens: -1, outputTokens: 0, routeAttempts: 1 }),
    ],
    [
      "a proposal of another kind",
      event(0, "proposal_candidate", {
        output: { kind: "trusted", outputSchemaId: "x", json: "" },
      }),
    ],
    [
      "an error with an unknown code",
      event(0, "error", { error: { ...errorRecord, code: "oops" } }),
    ],
    [
      "an error with the wrong retryable",
      event(0, "error", { error: { ...errorRecord, retryable: false } }),
    ],
    ["another run's id", { ...event(0, "completed"), runId: "run-2" }],
    ["schema version 2", { ...event(0, "completed"), schemaVersion: 2 }],
    ["a negative sequence", event(-1, "completed")],
    ["a fractional sequence", event(0.5, "completed")],
    ["no type", { schemaVersion: 1, runId: "run-1", sequence: 0 }],
    ["a forbidden key, even in an unknown type", event(0, "future", { meta: { Token: "x" } })],
    ["more than 65536 bytes", event(0, "text_delta", { text: "x".repeat(65536) })],
    ["an array", [] as unknown as Record<string, unknown>],
  ];
  it.each(invalid)("refuses an event with %s", (_name, value) => {
    expect(new StreamChecker(request).check(value).kind).toBe("invalid");
  });

  it("ends a stream whose sequence goes 0, 1, 1", () => {
    const checker = new StreamChecker(request);
    const kinds = [0, 1, 1].map((n) => checker.check(event(n, "text_delta", { text: "a" })).kind);
    expect(kinds).toEqual(["event", "event", "invalid"]);
  });

  it("skips unknown types but still requires their sequence to increase", () => {
    const checker = new StreamChecker(request);
    expect(checker.check(event(0, "started", valid[0]![1])).kind).toBe("event");
    expect(checker.check(event(4, "heartbeat", { anything: 1 })).kind).toBe("ignored");
    expect(checker.check(event(3, "text_delta", { text: "late" })).kind).toBe("invalid");
    const other = new StreamChecker(request);
    other.check(event(5, "text_delta", { text: "x" }));
    expect(other.check(event(5, "heartbeat")).kind).toBe("invalid");
    expect(other.check(event(9, "heartbeat")).kind).toBe("ignored");
    expect(other.check(event(10, "completed")).kind).toBe("event");
  });
});
