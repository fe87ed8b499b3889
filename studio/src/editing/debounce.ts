// A debounce with a ceiling: every call restarts the delay, but never past a deadline fixed by
// the first call, so continuous activity still fires at least once per maximum wait.

import type { Scheduler } from "./save-types";

export class CeilingDebounce {
  private handle: unknown = null;
  private deadline: number | null = null;

  constructor(
    private readonly scheduler: Scheduler,
    private readonly delay: number,
    private readonly maxWait: number,
    private readonly fire: () => void,
  ) {}

  get pending(): boolean {
    return this.handle !== null;
  }

  schedule(): void {
    const now = this.scheduler.now();
    if (this.deadline === null) this.deadline = now + this.maxWait;
    const wait = Math.max(0, Math.min(this.delay, this.deadline - now));
    if (this.handle !== null) this.scheduler.clearTimer(this.handle);
    this.handle = this.scheduler.setTimer(() => {
      this.handle = null;
      this.deadline = null;
      this.fire();
    }, wait);
  }

  cancel(): void {
    if (this.handle !== null) this.scheduler.clearTimer(this.handle);
    this.handle = null;
    this.deadline = null;
  }
}
