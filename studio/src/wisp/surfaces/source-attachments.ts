// The sources attached to one Wisp surface: each is confirmed (attested) when it is attached,
// shows as "still being confirmed" until then, and is taken off again with a sentence naming it
// when it cannot be confirmed. Framework-free; the surfaces draw its snapshot.

import { Observable } from "../../shell/observable";
import { unconfirmedSourcesText } from "../messages";
import type { WispSource } from "../sources/source";

export interface AttachedSource {
  readonly source: WispSource;
  /** True until the source's attestation has answered. */
  readonly confirming: boolean;
}

export interface AttachmentsState {
  readonly attached: readonly AttachedSource[];
  /** The sentence naming the sources that could not be confirmed, until the next attach. */
  readonly failure: string | null;
}

const empty: AttachmentsState = { attached: [], failure: null };

export class SourceAttachments extends Observable<AttachmentsState> {
  private failedNames: string[] = [];
  /** Rises whenever the attached set is replaced, so late attestations of old sources are dropped. */
  private epoch = 0;

  constructor() {
    super(empty);
  }

  /** The attached sources, in the order they were attached. */
  sources(): readonly WispSource[] {
    return this.getSnapshot().attached.map((entry) => entry.source);
  }

  has(sourceId: string): boolean {
    return this.getSnapshot().attached.some((entry) => entry.source.sourceId === sourceId);
  }

  /** Attaches a source and confirms it; attaching one already attached does nothing. */
  attach(source: WispSource): Promise<void> {
    if (this.has(source.sourceId)) return Promise.resolve();
    this.failedNames = [];
    const state = this.getSnapshot();
    this.set({ attached: [...state.attached, { source, confirming: true }], failure: null });
    const epoch = this.epoch;
    return source.attest().then(
      (confirmed) => this.settle(source, epoch, confirmed),
      () => this.settle(source, epoch, false),
    );
  }

  remove(sourceId: string): void {
    const state = this.getSnapshot();
    const attached = state.attached.filter((entry) => entry.source.sourceId !== sourceId);
    if (attached.length !== state.attached.length) this.set({ ...state, attached });
  }

  /** Keeps only the sources `keep` accepts (e.g. those of the Vault that is open now). */
  retain(keep: (source: WispSource) => boolean): void {
    const state = this.getSnapshot();
    const attached = state.attached.filter((entry) => keep(entry.source));
    if (attached.length === state.attached.length) return;
    this.epoch += 1;
    this.set({ attached, failure: null });
  }

  clear(): void {
    this.epoch += 1;
    this.failedNames = [];
    this.set(empty);
  }

  private settle(source: WispSource, epoch: number, confirmed: boolean): void {
    if (epoch !== this.epoch) return;
    const state = this.getSnapshot();
    const entry = state.attached.find((item) => item.source === source);
    if (entry === undefined) return;
    if (confirmed) {
      this.set({
        ...state,
        attached: state.attached.map((item) =>
          item === entry ? { source, confirming: false } : item,
        ),
      });
      return;
    }
    this.failedNames.push(source.name);
    this.set({
      attached: state.attached.filter((item) => item !== entry),
      failure: unconfirmedSourcesText(this.failedNames),
    });
  }
}
