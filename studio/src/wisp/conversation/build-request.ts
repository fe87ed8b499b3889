// The request one question sends: fixed task, form and policy, the turn stem as run id, and the
// question followed by the text of each source as the context items.

import type { WispRequest } from "../contract/request";

export const questionByteLimit = 32768;
export const sentMaxOutputTokens = 1024;

export function buildRequest(stem: string, question: string, sourceTexts: readonly string[]) {
  const items =
    sourceTexts.length === 0
      ? [{ label: "message", text: question }]
      : [
          { label: "request", text: question },
          ...sourceTexts.map((text, index) => ({ label: `src-${index + 1}`, text })),
        ];
  const request: WispRequest = {
    schemaVersion: 1,
    runId: stem,
    idempotencyKey: `${stem}-idem`,
    taskType: "conversation_turn",
    assistanceForm: "question",
    outputSchemaId: "conversation.turn.v1",
    policyPromptVersion: "policy.2026-08.v1",
    locale: "en-GB",
    routeClass: "local_deterministic",
    providerContext: { projectionVersion: 1, items },
    deadlineMs: 30000,
    maxOutputTokens: sentMaxOutputTokens,
    retentionClass: "none",
    regionClass: "unrestricted",
    cancellationCorrelationId: `${stem}-cancel`,
  };
  return request;
}
