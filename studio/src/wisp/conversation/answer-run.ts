// One answer from question to ending: the size check, the sources' attestation and reading, the
// request, the validated stream, and the second read that tells whether the answer went stale.
// Every failure ends as a value; nothing here throws to the conversation.

import type { ErrorCode } from "../contract/errors";
import { StreamChecker } from "../contract/events";
import { checkRequest } from "../contract/request";
import { utf8Length } from "../contract/values";
import { unusableSourcesText } from "../messages";
import type { AnsweredBy } from "../model/model-wire";
import type { AnswerPort } from "../responder/answer-port";
import type { Evidence, WispSource } from "../sources/source";
import { replyLines } from "../threads/turns";
import { buildRequest, questionByteLimit, type EarlierTurn } from "./build-request";

export type RunEnding =
  | { readonly outcome: "complete" | "cancelled" | "stale" }
  | {
      readonly outcome: "failed";
      /** Every failure is stored with a code, so the thread explains it when read back. */
      readonly errorCode: ErrorCode;
      /** A sentence of the asking flow's own, shown instead of the code's while it is open. */
      readonly note?: string;
      /** Nothing that arrived may be shown (it came from a Vault no longer open). */
      readonly dropText?: boolean;
    };

export interface RunHooks {
  phase(phase: "waiting" | "streaming"): void;
  text(lines: readonly string[]): void;
  /** The model that took the question, once its run is under way. */
  answeredBy?(by: AnsweredBy): void;
}

const failed = (errorCode: ErrorCode): RunEnding => ({ outcome: "failed", errorCode });
// The request the writer authorised cannot be made from what the sources give: the closest code.
const unusable = (sources: readonly WispSource[]): RunEnding => ({
  outcome: "failed",
  errorCode: "invalid_request",
  note: unusableSourcesText(sources.map((source) => source.name)),
});

async function attested(source: WispSource): Promise<boolean> {
  try {
    return await source.attest();
  } catch {
    return false;
  }
}

async function readEvidence(source: WispSource): Promise<Evidence | null> {
  try {
    const read = await source.read();
    if (read.status !== "evidence") return null;
    const { evidence } = read;
    if (!evidence.permitted() || utf8Length(evidence.text) > questionByteLimit) return null;
    return evidence;
  } catch {
    return null;
  }
}

/** True when any source now reads differently from the evidence the answer was given. */
async function anyChanged(sources: readonly WispSource[], used: readonly Evidence[]) {
  for (const [index, source] of sources.entries()) {
    const now = await readEvidence(source);
    if (now === null || now.revision !== used[index]?.revision) return true;
  }
  return false;
}

export async function answerQuestion(
  answerer: AnswerPort,
  stem: string,
  question: string,
  sources: readonly WispSource[],
  signal: AbortSignal,
  hooks: RunHooks,
  earlier: readonly EarlierTurn[] = [],
): Promise<RunEnding> {
  const cancelled: RunEnding = { outcome: "cancelled" };
  if (utf8Length(question) > questionByteLimit) return failed("oversize_request");

  const confirmations = await Promise.all(sources.map(attested));
  if (signal.aborted) return cancelled;
  const unconfirmed = sources.filter((_, index) => !confirmations[index]);
  if (unconfirmed.length > 0) return unusable(unconfirmed);

  const evidence: Evidence[] = [];
  const excluded: WispSource[] = [];
  for (const source of sources) {
    const read = await readEvidence(source);
    if (read === null) excluded.push(source);
    else evidence.push(read);
  }
  if (signal.aborted) return cancelled;
  if (excluded.length > 0) return unusable(excluded);

  const route = answerer.route ?? null;
  const texts = evidence.map((e) => e.text);
  const checked = checkRequest(buildRequest(stem, question, texts, route, earlier));
  if (!checked.ok) return failed(checked.error.code);

  const runId = checked.request.runId;
  let told = false;
  const tellAnsweredBy = () => {
    const by = answerer.report?.(runId)?.answeredBy;
    if (told || by === undefined) return;
    told = true;
    hooks.answeredBy?.(by);
  };
  // The answerer's own sentence replaces the code's where it explains this very run's failure.
  const withNote = (ending: RunEnding): RunEnding => {
    const note = answerer.report?.(runId)?.note;
    return ending.outcome === "failed" && note !== undefined ? { ...ending, note } : ending;
  };
  const checker = new StreamChecker(checked.request);
  let text = "";
  let arrived = false;
  let ending: RunEnding | null = null;
  try {
    for await (const value of answerer.run(checked.request, signal)) {
      if (signal.aborted) return cancelled;
      const check = checker.check(value);
      if (check.kind === "invalid") return failed("invalid_request");
      if (check.kind === "ignored") continue;
      const event = check.event;
      if (event.type === "started") {
        tellAnsweredBy();
        hooks.phase("waiting");
      } else if (event.type === "text_delta") {
        text += event.text;
        arrived = true;
        hooks.text(replyLines(text));
      } else if (event.type === "proposal_candidate") arrived = true;
      else if (event.type === "completed") ending = { outcome: "complete" };
      else if (event.type === "cancelled") ending = cancelled;
      else if (event.type === "error") ending = withNote(failed(event.error.code));
      if (ending !== null) break;
    }
  } catch {
    // An answerer that breaks off counts like a stream that ended early.
  }
  tellAnsweredBy();
  if (signal.aborted) return cancelled;
  if (ending === null) return withNote(failed(arrived ? "interrupted" : "internal"));
  if (ending.outcome !== "complete" || sources.length === 0) return ending;
  const changed = await anyChanged(sources, evidence);
  if (signal.aborted) return cancelled;
  return changed ? { outcome: "stale" } : ending;
}
