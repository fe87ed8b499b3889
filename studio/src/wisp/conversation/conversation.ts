// One Wisp conversation as the surfaces show it: the turns, the phase of the current answer and
// the notices about where the conversation is kept. The surfaces subscribe and forward intents
// (ask, stop, new conversation); everything about asking, streaming and keeping lives here.

import type { ErrorCode } from "../contract/errors";
import type { AnsweredBy } from "../model/model-wire";
import {
  currentAnswerer,
  fixedSource,
  isAnswerPort,
  type AnswerPort,
  type AnswerSource,
} from "../responder/answer-port";
import type { WispSource } from "../sources/source";
import { Observable } from "../../shell/observable";
import { wispTexts } from "../messages";
import { newestFirst, type ExtraFields, type WispThread } from "../threads/thread-format";
import { samePlace, type ThreadStore } from "../threads/thread-store";
import { windowIds, wispTurnId, youTurnId, type WispIds } from "../threads/ids";
import { formatUtcTime } from "../threads/time";
import { threadTitle } from "../threads/title";
import { fromThreadTurn, toThreadTurn, type MemoryTurn } from "../threads/turns";
import { answerQuestion, type RunEnding, type RunHooks } from "./answer-run";
import type { EarlierTurn } from "./build-request";
import { turnNote } from "./turn-notes";

export type WispPhase =
  "idle" | "submitted" | "waiting" | "streaming" | "complete" | "cancelled" | "failed" | "stale";

/**
 * Where the conversation is kept, as a notice: "not_saved" after a failed write, "no_longer_saved"
 * once the store a conversation was kept in is gone (it is never written to another Vault),
 * "not_kept" while a conversation has no store at all.
 */
export type StoreNotice = "not_saved" | "no_longer_saved" | "not_kept" | null;

export interface ConversationTurn extends MemoryTurn {
  /** The sentence under a finished answer: a failure, a stop, a stale answer, an interruption. */
  readonly note: string | null;
  /** The answer is composed from fixed lines (" · written in advance"). */
  readonly writtenInAdvance: boolean;
}

export interface ConversationState {
  readonly threadId: string | null;
  readonly title: string | null;
  readonly turns: readonly ConversationTurn[];
  readonly phase: WispPhase;
  /** True from a question being taken until its answer has ended. */
  readonly running: boolean;
  readonly storeKind: ThreadStore["kind"] | null;
  readonly storeNotice: StoreNotice;
  /** The answerer writes its replies in advance; the surface says so while it answers. */
  readonly writtenInAdvance: boolean;
  /** "Answers come from …" while a language model answers; null for replies written in advance. */
  readonly answersFrom: string | null;
}

export interface ConversationOptions {
  /** One answerer, or the route chosen in Settings, followed as it changes. */
  readonly answerer: AnswerPort | AnswerSource;
  readonly store?: ThreadStore | null;
  readonly ids?: WispIds;
  readonly now?: () => Date;
}

interface ThreadIdentity {
  readonly threadId: string;
  readonly title: string;
  readonly createdAt: string;
  /** Fields of the stored thread this Studio does not know, written back as they were. */
  readonly extra?: ExtraFields;
}

interface ActiveRun {
  readonly controller: AbortController;
  readonly stem: string;
  readonly sources: readonly WispSource[];
  finished: boolean;
}

/** The earlier questions that got an answer with text, oldest first, as a model is told them. */
export function earlierTurns(turns: readonly MemoryTurn[]): EarlierTurn[] {
  const earlier: EarlierTurn[] = [];
  for (const [index, turn] of turns.entries()) {
    const answer = turns[index + 1];
    if (turn.role !== "you" || answer?.role !== "wisp" || answer.lines.length === 0) continue;
    earlier.push({ you: turn.lines.join("\n\n"), wisp: answer.lines.join("\n\n") });
  }
  return earlier;
}

export class WispConversation extends Observable<ConversationState> {
  private readonly answerers: AnswerSource;
  private readonly stopFollowing: () => void;
  private readonly ids: WispIds;
  private readonly now: () => Date;
  private store: ThreadStore | null;
  private identity: ThreadIdentity | null = null;
  private turns: MemoryTurn[] = [];
  private notes = new Map<string, string>();
  private phase: WispPhase = "idle";
  private run: ActiveRun | null = null;
  /** The store the shown conversation belongs to; it is never written anywhere else. */
  private home: ThreadStore | null = null;
  private writeFailed = false;
  /** Changes whenever the shown conversation is replaced; late results of the old one are dropped. */
  private epoch = 0;
  private pending = new Set<Promise<unknown>>();

  constructor(options: ConversationOptions) {
    const store = options.store ?? null;
    const answerers = isAnswerPort(options.answerer)
      ? fixedSource(options.answerer)
      : options.answerer;
    const answerer = answerers.getSnapshot();
    super({
      threadId: null,
      title: null,
      turns: [],
      phase: "idle",
      running: false,
      storeKind: store?.kind ?? null,
      storeNotice: store === null ? "not_kept" : null,
      writtenInAdvance: answerer.writtenInAdvance,
      answersFrom: answerer.answersFrom ?? null,
    });
    this.answerers = answerers;
    // The notices follow the route chosen now; a run under way keeps its own answerer.
    this.stopFollowing = answerers.subscribe(() => this.publish());
    this.ids = options.ids ?? windowIds;
    this.now = options.now ?? (() => new Date());
    this.store = store;
  }

  get state(): ConversationState {
    return this.getSnapshot();
  }

  /** Stops following the chosen route (a block's conversation, when the block goes). */
  dispose(): void {
    this.stopFollowing();
  }

  /** True when `question` would be taken now. */
  canAsk(question: string): boolean {
    return question.trim() !== "" && this.run === null;
  }

  /** Asks a question with its attached sources; false when it was not taken. */
  ask(question: string, sources: readonly WispSource[] = []): boolean {
    const trimmed = question.trim();
    if (!this.canAsk(trimmed)) return false;
    const stem = this.ids.turnStem();
    if (this.identity === null) {
      const at = this.now();
      this.identity = {
        threadId: this.ids.threadId(at),
        title: threadTitle(trimmed),
        createdAt: formatUtcTime(at),
      };
      this.home = this.store;
    }
    const wispId = wispTurnId(stem);
    const earlier = earlierTurns(this.turns);
    this.turns = [
      ...this.turns,
      {
        id: youTurnId(stem),
        role: "you",
        lines: [trimmed],
        thinking: false,
        outcome: null,
        errorCode: null,
      },
      { id: wispId, role: "wisp", lines: [], thinking: true, outcome: null, errorCode: null },
    ];
    const run: ActiveRun = { controller: new AbortController(), stem, sources, finished: false };
    this.run = run;
    this.phase = "submitted";
    this.publish();
    this.writeThread();
    const hooks: RunHooks = {
      phase: (phase) => this.runPhase(run, phase),
      text: (lines) => this.runText(run, lines),
      answeredBy: (by) => this.runAnsweredBy(run, by),
    };
    const failed: RunEnding = { outcome: "failed", errorCode: "internal" };
    const signal = run.controller.signal;
    this.track(
      currentAnswerer(this.answerers)
        .then((answerer) =>
          answerQuestion(answerer, stem, trimmed, sources, signal, hooks, earlier),
        )
        .catch(() => failed)
        .then((ending) => this.finish(run, ending)),
    );
    return true;
  }

  /** "Stop answering": the answer keeps what arrived and ends as cancelled. */
  stop(): void {
    const run = this.run;
    if (run === null) return;
    run.controller.abort();
    this.finish(run, { outcome: "cancelled" });
  }

  /** Stops any answer and starts an empty conversation. */
  newConversation(): void {
    this.stop();
    this.epoch += 1;
    this.identity = null;
    this.turns = [];
    this.notes = new Map();
    this.phase = "idle";
    this.home = null;
    this.writeFailed = false;
    this.publish();
  }

  /** Shows a stored thread, stopping any answer first. */
  openThread(thread: WispThread): void {
    this.stop();
    this.epoch += 1;
    this.identity = {
      threadId: thread.threadId,
      title: thread.title,
      createdAt: thread.createdAt,
      ...(thread.extra === undefined ? {} : { extra: thread.extra }),
    };
    this.turns = thread.turns.map(fromThreadTurn);
    this.notes = new Map();
    this.phase = "idle";
    this.home = this.store;
    this.writeFailed = false;
    this.publish();
  }

  /**
   * The store the conversation is kept in changed: a Vault opened or closed, or a block mounted.
   * Gaining a store while nothing is shown resumes the newest thread that has turns.
   */
  setStore(store: ThreadStore | null): Promise<void> {
    if (store === this.store) return Promise.resolve();
    this.store = store;
    // A conversation begun where nothing was kept was announced as not kept: it stays so, and
    // one kept in another Vault is never written into this one.
    this.writeFailed = false;
    this.publish();
    if (store === null || this.turns.length > 0) return Promise.resolve();
    const epoch = this.epoch;
    return this.track(
      store.list().then(
        (threads) => {
          if (store !== this.store || epoch !== this.epoch || this.turns.length > 0) return;
          const newest = newestFirst(threads).find((thread) => thread.turns.length > 0);
          if (newest !== undefined) this.openThread(newest);
        },
        () => undefined,
      ),
    );
  }

  /** The open Vault changed: a question grounded in another Vault's sources stops. */
  vaultChanged(vaultId: string | null): void {
    const run = this.run;
    if (run === null || run.sources.length === 0) return;
    if (run.sources.every((source) => source.vaultId === vaultId)) return;
    run.controller.abort();
    // Stopped partway by the Studio itself: stored as an interruption, so a later read explains it.
    this.finish(run, {
      outcome: "failed",
      errorCode: "interrupted",
      note: wispTexts.vaultChanged,
      dropText: true,
    });
  }

  /** Resolves when the current answer and every write started so far have settled. */
  async settled(): Promise<void> {
    while (this.pending.size > 0) await Promise.allSettled([...this.pending]);
  }

  private track<T>(promise: Promise<T>): Promise<T> {
    this.pending.add(promise);
    void promise.finally(() => this.pending.delete(promise));
    return promise;
  }

  private runPhase(run: ActiveRun, phase: "waiting" | "streaming"): void {
    if (run !== this.run || run.finished) return;
    this.phase = phase;
    this.updateWisp(run, (turn) => ({
      ...turn,
      thinking: phase === "waiting" && turn.lines.length === 0,
    }));
  }

  private runText(run: ActiveRun, lines: readonly string[]): void {
    if (run !== this.run || run.finished) return;
    this.phase = "streaming";
    this.updateWisp(run, (turn) => ({ ...turn, lines, thinking: false }));
  }

  private runAnsweredBy(run: ActiveRun, answeredBy: AnsweredBy): void {
    if (run !== this.run || run.finished) return;
    this.updateWisp(run, (turn) => ({ ...turn, answeredBy }));
  }

  private finish(run: ActiveRun, ending: RunEnding): void {
    if (run.finished) return;
    run.finished = true;
    if (this.run === run) this.run = null;
    const outcome = ending.outcome;
    const errorCode: ErrorCode | null = ending.outcome === "failed" ? ending.errorCode : null;
    const id = wispTurnId(run.stem);
    if (ending.outcome === "failed" && ending.note !== undefined) this.notes.set(id, ending.note);
    const dropText = ending.outcome === "failed" && ending.dropText === true;
    this.phase = outcome;
    this.updateWisp(run, (turn) => ({
      ...turn,
      lines: dropText ? [] : turn.lines,
      thinking: false,
      outcome,
      errorCode,
    }));
    this.writeThread();
  }

  private updateWisp(run: ActiveRun, change: (turn: MemoryTurn) => MemoryTurn): void {
    const id = wispTurnId(run.stem);
    if (!this.turns.some((turn) => turn.id === id)) return;
    this.turns = this.turns.map((turn) => (turn.id === id ? change(turn) : turn));
    this.publish();
  }

  private writeThread(): void {
    const store = this.store;
    const identity = this.identity;
    if (store === null || identity === null || !samePlace(this.home, store)) return;
    this.home = store;
    const updatedAt = formatUtcTime(this.now());
    const thread: WispThread = {
      schemaVersion: 1,
      threadId: identity.threadId,
      title: identity.title,
      createdAt: identity.createdAt,
      updatedAt,
      turns: this.turns.map((turn) => toThreadTurn(turn, updatedAt)),
      ...(identity.extra === undefined ? {} : { extra: identity.extra }),
    };
    const epoch = this.epoch;
    this.track(
      store.write(thread).then(
        () => this.writeSettled(store, epoch, false),
        () => this.writeSettled(store, epoch, true),
      ),
    );
  }

  private writeSettled(store: ThreadStore, epoch: number, failed: boolean): void {
    if (store !== this.store || epoch !== this.epoch) return;
    if (this.writeFailed === failed) return;
    this.writeFailed = failed;
    this.publish();
  }

  private storeNotice(): StoreNotice {
    if (this.identity === null) return this.store === null ? "not_kept" : null;
    if (this.home === null) return "not_kept";
    if (!samePlace(this.home, this.store)) return "no_longer_saved";
    return this.writeFailed ? "not_saved" : null;
  }

  private publish(): void {
    const answerer = this.answerers.getSnapshot();
    const writtenInAdvance = answerer.writtenInAdvance;
    this.set({
      threadId: this.identity?.threadId ?? null,
      title: this.identity?.title ?? null,
      turns: this.turns.map((turn) => ({
        ...turn,
        note: turnNote(turn, this.notes.get(turn.id)),
        writtenInAdvance: writtenInAdvance && turn.role === "wisp" && turn.answeredBy === undefined,
      })),
      phase: this.phase,
      running: this.run !== null,
      storeKind: this.store?.kind ?? null,
      storeNotice: this.storeNotice(),
      writtenInAdvance,
      answersFrom: answerer.answersFrom ?? null,
    });
  }
}
