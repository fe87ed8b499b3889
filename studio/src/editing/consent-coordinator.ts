// The one consent step of the window. Every action that would drop an editor (closing a tab,
// navigating away, switching or closing the Vault, restoring a recovery copy, closing TAVO)
// asks here first. The editors answer how well their latest text is protected; the action
// runs when it is saved, and otherwise only when the writer chooses so in the close notice.

import type { ConsentAllRequest, ConsentCoordinator, ConsentRequest } from "../shell/consent";
import { Observable } from "../shell/observable";
import { joinedTextSeparator } from "./messages";

/** "empty": an untitled editor without any text, which has nothing to lose. */
export type TargetProtection = "saved" | "empty" | "recovery-only" | "unprotected";

export interface TargetAnswer {
  readonly protection: TargetProtection;
  /** Whether a recovery copy still covers the text as it is now. */
  isCurrent(): boolean;
}

/** What an editor offers the consent step. */
export interface ConsentTarget {
  protect(): Promise<TargetAnswer>;
  currentText(): string;
  /** Frozen editors take no input while an action that drops them runs. */
  freeze(frozen: boolean): void;
  restoreFocus(): void;
  isActive(): boolean;
}

export type NoticeKind = "recovery-only" | "unprotected";

export interface CloseNotice {
  readonly title: string;
  readonly kind: NoticeKind;
  readonly busy: boolean;
  readonly copy: "copied" | "failed" | null;
}

interface Pending {
  readonly title: string;
  readonly targets: readonly ConsentTarget[];
  readonly all: boolean;
  readonly valid: () => boolean;
  readonly commit: () => void;
  readonly cancelled: (() => void) | undefined;
  answers: readonly TargetAnswer[];
  showing: boolean;
}

const rank: Record<TargetProtection, number> = {
  unprotected: 0,
  "recovery-only": 1,
  saved: 2,
  empty: 3,
};

const failedAnswer: TargetAnswer = { protection: "unprotected", isCurrent: () => false };

export interface ClipboardWriter {
  writeText(text: string): Promise<void>;
}

export class ConsentCoordinatorStore
  extends Observable<CloseNotice | null>
  implements ConsentCoordinator
{
  private readonly targets = new Map<string, ConsentTarget>();
  private readonly inFlight = new Map<ConsentTarget, Promise<TargetAnswer>>();
  private pending: Pending | null = null;
  private frozen: readonly ConsentTarget[] = [];
  private busy = false;

  constructor(private readonly clipboard: ClipboardWriter | null = null) {
    super(null);
  }

  // --- Registration ----------------------------------------------------------------------------

  /** Registers an editor under one key that can close it; the function undoes it. */
  register(key: string, target: ConsentTarget): () => void {
    this.targets.set(key, target);
    return () => {
      if (this.targets.get(key) === target) this.targets.delete(key);
    };
  }

  private registered(keys?: readonly string[]): ConsentTarget[] {
    const chosen =
      keys === undefined
        ? [...this.targets.values()]
        : keys.flatMap((key) => this.targets.get(key) ?? []);
    return [...new Set(chosen)];
  }

  /** The writer edited the document registered under `key`. */
  changed(key: string): void {
    const pending = this.pending;
    const target = this.targets.get(key);
    if (pending === null || !pending.showing || target === undefined) return;
    if (!pending.targets.includes(target)) return;
    // The copy the notice spoke of no longer covers what is in the editor.
    pending.answers = pending.answers.map(() => failedAnswer);
    this.show(pending);
  }

  // --- Requests --------------------------------------------------------------------------------

  request(request: ConsentRequest): void {
    const target = this.targets.get(request.key);
    if (target === undefined) {
      if (request.stillPresent()) request.commit();
      else request.cancelled?.();
      return;
    }
    this.cancelPending();
    this.start({
      title: request.title,
      targets: [target],
      all: false,
      valid: () => this.targets.get(request.key) === target && request.stillPresent(),
      commit: request.commit,
      cancelled: request.cancelled,
      answers: [],
      showing: false,
    });
  }

  requestAll(request: ConsentAllRequest): void {
    const current = this.pending;
    if ((current?.all === true && current.valid()) || this.frozen.length > 0) {
      // One Vault-wide action at a time: the second is turned away.
      request.cancelled?.();
      return;
    }
    const targets = this.registered(request.keys);
    const sameSet = () => {
      const now = this.registered(request.keys);
      return now.length === targets.length && now.every((t) => targets.includes(t));
    };
    this.cancelPending();
    this.start({
      title: request.title,
      targets,
      all: true,
      valid: sameSet,
      commit: request.commit,
      cancelled: request.cancelled,
      answers: [],
      showing: false,
    });
  }

  private start(pending: Pending): void {
    this.pending = pending;
    void this.evaluate(pending);
  }

  private protect(target: ConsentTarget): Promise<TargetAnswer> {
    const running = this.inFlight.get(target);
    if (running !== undefined) return running;
    const answer = target
      .protect()
      .catch(() => failedAnswer)
      .finally(() => this.inFlight.delete(target));
    this.inFlight.set(target, answer);
    return answer;
  }

  private async evaluate(pending: Pending): Promise<void> {
    this.busy = true;
    if (pending.showing) this.show(pending);
    const answers = await Promise.all(pending.targets.map((t) => this.protect(t)));
    if (this.pending !== pending) return;
    this.busy = false;
    pending.answers = answers;
    if (!pending.valid()) {
      this.finish(pending);
      pending.cancelled?.();
      return;
    }
    const kind = this.noticeKind(pending);
    if (kind === null) this.commit(pending);
    else this.show(pending);
  }

  /** Null when the action may go ahead; else the notice it needs. */
  private noticeKind(pending: Pending): NoticeKind | null {
    const worst = pending.answers.reduce<TargetProtection>(
      (acc, a) => (rank[a.protection] < rank[acc] ? a.protection : acc),
      "empty",
    );
    if (worst === "saved" || worst === "empty") return null;
    if (worst === "recovery-only" && pending.answers.every((a) => recoveryHolds(a)))
      return "recovery-only";
    return "unprotected";
  }

  private show(pending: Pending): void {
    pending.showing = true;
    const kind = this.noticeKind(pending) ?? "unprotected";
    const previous = this.getSnapshot();
    this.set({
      title: pending.title,
      kind: pending.answers.length === 0 ? (previous?.kind ?? "unprotected") : kind,
      busy: this.busy,
      copy: previous?.copy ?? null,
    });
  }

  private finish(pending: Pending): void {
    if (this.pending === pending) this.pending = null;
    this.busy = false;
    this.set(null);
  }

  private commit(pending: Pending): void {
    this.finish(pending);
    if (pending.all) {
      this.frozen = pending.targets;
      for (const target of pending.targets) target.freeze(true);
    }
    pending.commit();
  }

  private cancelPending(): void {
    const pending = this.pending;
    if (pending === null) return;
    this.finish(pending);
    pending.cancelled?.();
  }

  // --- The writer's choices in the close notice ------------------------------------------------

  /** "Keep editing" (or Escape): nothing happens, and the editor gets the focus back. */
  cancel(): void {
    const pending = this.pending;
    if (pending === null) return;
    this.cancelPending();
    const target = pending.targets.find((t) => t.isActive()) ?? pending.targets[0];
    target?.restoreFocus();
  }

  /** "Retry protection". */
  retry(): void {
    const pending = this.pending;
    if (pending === null || this.busy) return;
    void this.evaluate(pending);
  }

  /** "Close with recovery copy": only while a recovery copy still covers the latest text. */
  closeWithRecoveryCopy(): void {
    const pending = this.pending;
    if (pending === null || this.busy) return;
    if (!pending.valid()) {
      this.cancelPending();
      return;
    }
    if (this.noticeKind(pending) === "recovery-only") this.commit(pending);
    else this.show(pending);
  }

  /** "Copy current text": the editors' texts, joined when there are several. */
  async copy(): Promise<void> {
    const pending = this.pending;
    if (pending === null) return;
    const text = pending.targets.map((t) => t.currentText()).join(joinedTextSeparator);
    let outcome: "copied" | "failed" = "failed";
    try {
      if (this.clipboard !== null) {
        await this.clipboard.writeText(text);
        outcome = "copied";
      }
    } catch {
      outcome = "failed";
    }
    const notice = this.getSnapshot();
    if (this.pending === pending && notice !== null) this.set({ ...notice, copy: outcome });
  }

  /** The action that held consent is done (or abandoned): its editors take input again. */
  release(): void {
    const frozen = this.frozen;
    this.frozen = [];
    for (const target of frozen) target.freeze(false);
  }
}

function recoveryHolds(answer: TargetAnswer): boolean {
  return answer.protection !== "recovery-only" || answer.isCurrent();
}
