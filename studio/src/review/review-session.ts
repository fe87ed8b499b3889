// One review of two versions of a document: the writer's (the live text, or a recovery copy) and
// the file on disk. It holds the changes between them, the writer's choice for each, and the
// merged text those choices give. The disk side is read when the review starts and read again
// whenever the file changes; the lines already taken are kept across such a refresh. Nothing is
// written until the writer finishes, and then only through the source the review was opened for.

import { Observable } from "../shell/observable";
import {
  diffLines,
  mergeLines,
  splitSourceLines,
  type ChunkChoice,
  type LineChunk,
  type MergeResult,
  type SourceLine,
} from "./line-merge";
import { reviewTexts } from "./messages";

export interface DiskVersion {
  readonly text: string;
  readonly digest: string;
}

/** Whether finishing took the merged text; `message` says why not (null: nothing to say). */
export type FinishAnswer = { readonly ok: true } | { readonly ok: false; message: string | null };

export type ReviewKind = "conflict" | "recovery";

/** Where a review's two versions come from, and what finishing it does. */
export interface ReviewSource {
  readonly locator: string;
  readonly fileName: string;
  readonly kind: ReviewKind;
  /** The writer's side, exactly as it would be written. */
  readonly mine: string;
  /** Names for the two sides where the kind's own names do not fit (a file and its copy). */
  readonly labels?: { readonly mine: string; readonly disk: string };
  readDisk(): Promise<DiskVersion>;
  /** Calls `onChange` whenever the file may have changed; returns the unsubscribe. */
  watch(onChange: () => void): () => void;
  /** Takes `text` as the writer's version, based on the disk version with `diskDigest`. */
  finish(text: string, diskDigest: string): Promise<FinishAnswer>;
}

export type ReviewPhase = "loading" | "ready" | "failed" | "finishing";

export interface ReviewState {
  readonly phase: ReviewPhase;
  /** What the changes are counted against: the writer's text, or the merge before a refresh. */
  readonly mine: readonly SourceLine[];
  readonly theirs: readonly SourceLine[];
  readonly diskDigest: string;
  readonly chunks: readonly LineChunk[];
  readonly choices: readonly ChunkChoice[];
  /** The change the writer is looking at, or -1 when there is none. */
  readonly current: number;
  readonly merged: MergeResult;
  /** Rises whenever the disk side is replaced, so a view knows to show it again. */
  readonly diskRevision: number;
  readonly notice: string | null;
  readonly error: string | null;
}

function initialState(mine: string): ReviewState {
  const lines = splitSourceLines(mine);
  return {
    phase: "loading",
    mine: lines,
    theirs: [],
    diskDigest: "",
    chunks: [],
    choices: [],
    current: -1,
    merged: { text: mine, lines, ranges: [] },
    diskRevision: 0,
    notice: null,
    error: null,
  };
}

export class ReviewSession extends Observable<ReviewState> {
  private readSequence = 0;
  private unwatch: (() => void) | null = null;
  private disposed = false;

  constructor(
    readonly source: ReviewSource,
    private readonly onClosed: (session: ReviewSession) => void,
  ) {
    super(initialState(source.mine));
  }

  get locator(): string {
    return this.source.locator;
  }

  private patch(change: Partial<ReviewState>): void {
    if (!this.disposed) this.set({ ...this.getSnapshot(), ...change });
  }

  /** Reads the disk side and follows the file from now on. */
  start(): Promise<void> {
    this.unwatch ??= this.source.watch(() => void this.readDisk(true));
    return this.readDisk(false);
  }

  private async readDisk(refresh: boolean): Promise<void> {
    const sequence = ++this.readSequence;
    let disk: DiskVersion;
    try {
      disk = await this.source.readDisk();
    } catch {
      if (sequence !== this.readSequence || this.disposed) return;
      // A failed refresh leaves the disk side the review already has.
      if (refresh) this.patch({ notice: reviewTexts.readFailed });
      else this.patch({ phase: "failed", error: reviewTexts.readFailed });
      return;
    }
    if (sequence !== this.readSequence || this.disposed) return;
    const state = this.getSnapshot();
    if (refresh && (state.phase === "loading" || disk.digest === state.diskDigest)) return;
    // After a refresh the changes are counted from what the writer has merged so far, so every
    // line already taken stays taken and only what still differs is offered again.
    const mine = refresh ? state.merged.lines : state.mine;
    const theirs = splitSourceLines(disk.text);
    const chunks = diffLines(mine, theirs);
    const choices = chunks.map((): ChunkChoice => "mine");
    this.patch({
      phase: state.phase === "finishing" ? "finishing" : "ready",
      mine,
      theirs,
      diskDigest: disk.digest,
      chunks,
      choices,
      current: chunks.length > 0 ? 0 : -1,
      merged: mergeLines(mine, theirs, chunks, choices),
      diskRevision: state.diskRevision + 1,
      notice: refresh ? reviewTexts.diskChanged : null,
      error: null,
    });
  }

  /** Looks at change `index` (clamped to the changes there are). */
  select(index: number): void {
    const { chunks, current } = this.getSnapshot();
    if (chunks.length === 0) return;
    const next = Math.max(0, Math.min(chunks.length - 1, index));
    if (next !== current) this.patch({ current: next });
  }

  next(): void {
    const { chunks, current } = this.getSnapshot();
    if (chunks.length > 0) this.patch({ current: (current + 1) % chunks.length });
  }

  previous(): void {
    const { chunks, current } = this.getSnapshot();
    if (chunks.length > 0) this.patch({ current: (current - 1 + chunks.length) % chunks.length });
  }

  /** Sets which side's lines change `index` keeps in the writer's version. */
  choose(index: number, choice: ChunkChoice): void {
    const state = this.getSnapshot();
    if (state.phase !== "ready" || index < 0 || index >= state.chunks.length) return;
    if (state.choices[index] === choice) return;
    const choices = state.choices.map((c, i) => (i === index ? choice : c));
    this.patch({
      choices,
      current: index,
      merged: mergeLines(state.mine, state.theirs, state.chunks, choices),
    });
  }

  /** The merged text becomes the writer's version; the review closes once that is done. */
  async finish(): Promise<void> {
    const state = this.getSnapshot();
    if (state.phase !== "ready") return;
    this.patch({ phase: "finishing", error: null });
    let answer: FinishAnswer;
    try {
      answer = await this.source.finish(state.merged.text, state.diskDigest);
    } catch {
      answer = { ok: false, message: null };
    }
    if (this.disposed) return;
    if (answer.ok) {
      this.close();
      return;
    }
    this.patch({ phase: "ready", error: answer.message });
  }

  /** Closes the review; nothing is written. */
  cancel(): void {
    if (this.getSnapshot().phase !== "finishing") this.close();
  }

  private close(): void {
    this.dispose();
    this.onClosed(this);
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.readSequence += 1;
    this.unwatch?.();
    this.unwatch = null;
  }

  get isDisposed(): boolean {
    return this.disposed;
  }
}
