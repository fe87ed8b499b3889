// When the caret counts as idle: a fixed time after the last activity. Typing calls `activity`
// on every keystroke, so it only notes the time; the one pending timer looks at that time when
// it fires and waits out the rest, instead of being cleared and set again per keystroke.

export interface Clock {
  now(): number;
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const windowClock: Clock = {
  now: () => performance.now(),
  setTimeout: (callback, ms) => setTimeout(callback, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export class IdleTimer {
  private last = 0;
  private handle: unknown = null;
  private idle = false;

  constructor(
    private readonly clock: Clock,
    private readonly delay: number,
    private readonly onIdleChange: (idle: boolean) => void,
  ) {}

  get isIdle(): boolean {
    return this.idle;
  }

  activity(): void {
    this.last = this.clock.now();
    if (this.idle) {
      this.idle = false;
      this.onIdleChange(false);
    }
    if (this.handle === null) this.arm(this.delay);
  }

  dispose(): void {
    if (this.handle !== null) this.clock.clearTimeout(this.handle);
    this.handle = null;
  }

  private arm(ms: number): void {
    this.handle = this.clock.setTimeout(() => this.fire(), ms);
  }

  private fire(): void {
    this.handle = null;
    const remaining = this.last + this.delay - this.clock.now();
    if (remaining > 0) {
      this.arm(remaining);
      return;
    }
    this.idle = true;
    this.onIdleChange(true);
  }
}
