// Keeps the headings of the shown document current without working on the keystroke path: a
// keystroke only compares a revision number, and the text is read at most once per interval
// while the writer types. Another document (or a rebuilt buffer) is read at once.

import { documentHeadings, type DocumentHeading } from "./headings";

/** How long the outline may lag behind the text while the writer types. */
export const outlineDelay = 300;

export interface TextSnapshot {
  /** The same object for as long as the text lives in the same buffer. */
  readonly key: object;
  /** Rises with every change of the text. */
  readonly revision: number;
  read(): string;
}

export interface Timers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const windowTimers: Timers = {
  setTimeout: (callback, ms) => setTimeout(callback, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export class OutlineTracker {
  private key: object | null = null;
  private revision = -1;
  private timer: unknown = null;
  private current: readonly DocumentHeading[] = [];

  constructor(
    private readonly snapshot: () => TextSnapshot,
    private readonly onHeadings: (headings: readonly DocumentHeading[]) => void,
    private readonly timers: Timers = windowTimers,
    private readonly delay = outlineDelay,
  ) {
    this.refresh();
  }

  get headings(): readonly DocumentHeading[] {
    return this.current;
  }

  /** Something about the document changed; its text may or may not have. */
  changed(): void {
    const now = this.snapshot();
    if (now.key !== this.key) {
      this.cancel();
      this.refresh();
      this.onHeadings(this.current);
      return;
    }
    if (now.revision === this.revision || this.timer !== null) return;
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      this.refresh();
      this.onHeadings(this.current);
    }, this.delay);
  }

  dispose(): void {
    this.cancel();
  }

  private cancel(): void {
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
  }

  private refresh(): void {
    const now = this.snapshot();
    this.key = now.key;
    this.revision = now.revision;
    this.current = documentHeadings(now.read());
  }
}
