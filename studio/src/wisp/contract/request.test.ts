import { describe, expect, it } from "vitest";
import { retryable, errorCodes } from "./errors";
import { forbiddenKeys, findForbiddenKey } from "./forbidden-keys";
import { checkRequest } from "./request";

function request(change: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    schemaVersion: 1,
    runId: "q1-abc",
    idempotencyKey: "q1-abc-idem",
    taskType: "conversation_turn",
    assistanceForm: "question",
    outputSchemaId: "conversation.turn.v1",
    policyPromptVersion: "policy.2026-08.v1",
    locale: "en-GB",
    routeClass: "local_deterministic",
    providerContext: { projectionVersion: 1, items: [{ label: "message", text: "Hi" }] },
    deadlineMs: 30000,
    maxOutputTokens: 1024,
    retentionClass: "none",
    regionClass: "unrestricted",
    cancellationCorrelationId: "q1-abc-cancel",
    ...change,
  };
}

const items = (list: unknown[]) => ({ providerContext: { projectionVersion: 1, items: list } });
const without = (field: string) => {
  const r = request();
  delete r[field];
  return r;
};

/** Nests `leaf` so that its keys sit at `depth` (the request's own keys are depth 1). */
function nestedAt(depth: number, leaf: Record<string, unknown>): Record<string, unknown> {
  let value: Record<string, unknown> = leaf;
  for (let d = depth; d > 2; d -= 1) value = { inner: value };
  return request({ evaluationCohort: "c", extra: value });
}

describe("checking a request", () => {
  it("accepts a complete request, with or without an evaluation cohort", () => {
    expect(checkRequest(request()).ok).toBe(true);
    expect(checkRequest(request({ evaluationCohort: "cohort:a" })).ok).toBe(true);
    expect(checkRequest(request({ locale: "sr-Latn-RS" })).ok).toBe(true);
    expect(checkRequest(request({ runId: "r".repeat(128) })).ok).toBe(true);
    expect(checkRequest(request({ deadlineMs: 120000, maxOutputTokens: 8192 })).ok).toBe(true);
  });

  const invalid: [string, Record<string, unknown>][] = [
    ["schema version 2", request({ schemaVersion: 2 })],
    ["an unknown field", request({ model: "x" })],
    ["a missing task type", without("taskType")],
    ["a missing region class", without("regionClass")],
    ["an identifier with a space", request({ taskType: "conversation turn" })],
    ["an identifier of 129 characters", request({ outputSchemaId: "o".repeat(129) })],
    ["an empty idempotency key", request({ idempotencyKey: "" })],
    ["an evaluation cohort with a slash", request({ evaluationCohort: "a/b" })],
    ["the form silence", request({ assistanceForm: "silence" })],
    ["an unknown form", request({ assistanceForm: "summary" })],
    ["a locale of one letter", request({ locale: "e" })],
    ["a locale with an underscore", request({ locale: "en_GB" })],
    ["a locale longer than 128", request({ locale: `en${"-abcdefgh".repeat(15)}` })],
    ["an unknown route class", request({ routeClass: "slow" })],
    ["a deadline of 0", request({ deadlineMs: 0 })],
    ["a deadline of 120001", request({ deadlineMs: 120001 })],
    ["a fractional deadline", request({ deadlineMs: 1.5 })],
    ["8193 output tokens", request({ maxOutputTokens: 8193 })],
    ["an unknown retention class", request({ retentionClass: "forever" })],
    ["an unknown region class", request({ regionClass: "mars" })],
    ["projection version 0", request({ providerContext: { projectionVersion: 0, items: [] } })],
    ["items not an array", request({ providerContext: { projectionVersion: 1, items: {} } })],
    [
      "a duplicate label",
      request(
        items([
          { label: "a", text: "" },
          { label: "a", text: "" },
        ]),
      ),
    ],
    ["a label with a space", request(items([{ label: "a b", text: "" }]))],
    ["an item without text", request(items([{ label: "a" }]))],
    ["an item with another field", request(items([{ label: "a", text: "", note: "" }]))],
    [
      "a context with another field",
      request({ providerContext: { projectionVersion: 1, items: [], x: 1 } }),
    ],
  ];
  it.each(invalid)("refuses %s as invalid_request", (_name, value) => {
    expect(checkRequest(value)).toEqual({
      ok: false,
      error: { schemaVersion: 1, code: "invalid_request", runId: "q1-abc", retryable: false },
    });
  });

  it("names the run id uncorrelated when the request's own is not an identifier", () => {
    for (const value of [request({ runId: "bad id" }), without("runId"), "text", null, []]) {
      const check = checkRequest(value);
      expect(check.ok ? null : check.error).toMatchObject({
        code: "invalid_request",
        runId: "uncorrelated",
      });
    }
  });

  const oversize: [string, Record<string, unknown>][] = [
    [
      "65 items",
      request(items(Array.from({ length: 65 }, (_, i) => ({ label: `i${i}`, text: "" })))),
    ],
    ["an item of 32769 bytes", request(items([{ label: "a", text: "x".repeat(32769) }]))],
    [
      "an item of 32768 bytes in two-byte characters plus one",
      request(items([{ label: "a", text: "é".repeat(16384) + "x" }])),
    ],
    ["a label of 65 characters", request(items([{ label: "l".repeat(65), text: "" }]))],
    [
      "a whole request over 262144 bytes",
      request(
        items(Array.from({ length: 9 }, (_, i) => ({ label: `i${i}`, text: "x".repeat(30000) }))),
      ),
    ],
  ];
  it.each(oversize)("refuses %s as oversize_request", (_name, value) => {
    const check = checkRequest(value);
    expect(check.ok ? null : check.error.code).toBe("oversize_request");
  });

  it("allows 64 items of 32768 bytes each only while the whole stays within bounds", () => {
    const fits = request(items([{ label: "a", text: "é".repeat(16384) }]));
    expect(checkRequest(fits).ok).toBe(true);
    const many = request(
      items(Array.from({ length: 64 }, (_, i) => ({ label: `i${i}`, text: "" }))),
    );
    expect(checkRequest(many).ok).toBe(true);
  });
});

describe("forbidden keys", () => {
  it.each([...forbiddenKeys])("refuses %s in any letter case and at depth 16", (key) => {
    const upper = key.toUpperCase();
    const mixed = key[0]!.toUpperCase() + key.slice(1);
    for (const name of [key, upper, mixed]) {
      expect(findForbiddenKey({ a: { [name]: 1 } })).toBe(name);
      expect(findForbiddenKey(nestedAt(16, { [name]: 1 }))).toBe(name);
    }
  });

  it("refuses a forbidden key at the top of a request and inside arrays", () => {
    const top = checkRequest(request({ Path: "/x" }));
    expect(top.ok ? null : top.error.code).toBe("invalid_request");
    expect(findForbiddenKey({ list: [{ ok: 1 }, { nested: [{ SECRET: 1 }] }] })).toBe("SECRET");
  });

  it("counts depth from the request's own keys and stops inspecting after 16", () => {
    expect(findForbiddenKey(nestedAt(16, { token: 1 }))).toBe("token");
    expect(findForbiddenKey(nestedAt(17, { token: 1 }))).toBeNull();
    expect(findForbiddenKey({ tokens: 1, pathway: 2, myPath: 3 })).toBeNull();
  });
});

describe("error codes", () => {
  it("marks only timeouts, transient failures and unavailable routes as retryable", () => {
    expect(errorCodes.filter(retryable)).toEqual([
      "route_unavailable",
      "provider_timeout",
      "provider_transient",
    ]);
  });
});
