// The request one question sends: fixed task, form and policy, the turn stem as run id, and the
// question followed by the text of each source as the context items. A language model also gets
// the earlier turns of the conversation, as many of the newest as the request's limits allow.

import {
  checkRequest,
  requestLimits,
  type ContextItem,
  type WispRequest,
} from "../contract/request";
import type { ModelRoute } from "../model/model-wire";

export const questionByteLimit = 32768;
export const sentMaxOutputTokens = 1024;
/** A model may go quiet between tokens for this long; the native side applies it per silence. */
export const modelDeadlineMs = 120000;

/** An earlier question and the answer it got, oldest first. */
export interface EarlierTurn {
  readonly you: string;
  readonly wisp: string;
}

const routeFields = {
  local: {
    routeClass: "local_deterministic",
    retentionClass: "none",
    regionClass: "unrestricted",
    deadlineMs: 30000,
  },
  this_computer: {
    routeClass: "local_deterministic",
    retentionClass: "none",
    regionClass: "unrestricted",
    deadlineMs: modelDeadlineMs,
  },
  service: {
    routeClass: "quality",
    retentionClass: "provider_default",
    regionClass: "unrestricted",
    deadlineMs: modelDeadlineMs,
  },
} as const;

function historyItems(earlier: readonly EarlierTurn[]): ContextItem[] {
  return earlier.flatMap((turn, index) => [
    { label: `turn-${index + 1}-you`, text: turn.you },
    { label: `turn-${index + 1}-wisp`, text: turn.wisp },
  ]);
}

function questionItems(question: string, sourceTexts: readonly string[]): ContextItem[] {
  return sourceTexts.length === 0
    ? [{ label: "message", text: question }]
    : [
        { label: "request", text: question },
        ...sourceTexts.map((text, index) => ({ label: `src-${index + 1}`, text })),
      ];
}

function request(stem: string, items: readonly ContextItem[], route: ModelRoute | null) {
  const fields = routeFields[route ?? "local"];
  const built: WispRequest = {
    schemaVersion: 1,
    runId: stem,
    idempotencyKey: `${stem}-idem`,
    taskType: "conversation_turn",
    assistanceForm: "question",
    outputSchemaId: "conversation.turn.v1",
    policyPromptVersion: "policy.2026-08.v1",
    locale: "en-GB",
    routeClass: fields.routeClass,
    providerContext: { projectionVersion: 1, items },
    deadlineMs: fields.deadlineMs,
    maxOutputTokens: sentMaxOutputTokens,
    retentionClass: fields.retentionClass,
    regionClass: fields.regionClass,
    cancellationCorrelationId: `${stem}-cancel`,
  };
  return built;
}

/**
 * The request for `route` (null: the local responder, which gets the question and sources only).
 * For a model, the oldest earlier turns are left out until the request passes its checks; when
 * even none of them leaves it too large, the request without them is returned for the check to
 * refuse.
 */
export function buildRequest(
  stem: string,
  question: string,
  sourceTexts: readonly string[],
  route: ModelRoute | null = null,
  earlier: readonly EarlierTurn[] = [],
): WispRequest {
  const asked = questionItems(question, sourceTexts);
  if (route === null) return request(stem, asked, null);
  // Pairs beyond the item count can never fit, so the search starts where the count allows.
  const pairsAllowed = Math.max(0, Math.floor((requestLimits.items - asked.length) / 2));
  for (let from = Math.max(0, earlier.length - pairsAllowed); from < earlier.length; from += 1) {
    const candidate = request(stem, [...historyItems(earlier.slice(from)), ...asked], route);
    if (checkRequest(candidate).ok) return candidate;
  }
  return request(stem, asked, route);
}
