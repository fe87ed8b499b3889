// The session timer: a countdown measured against the clock rather than counted in ticks, so a
// paused timer keeps its remaining time exactly and a window that was hidden (where interval
// callbacks are throttled) shows the right time as soon as it is visible again.

export type TimerPhase = "idle" | "running" | "paused" | "done";

export interface TimerSnapshot {
  readonly phase: TimerPhase;
  readonly remainingMs: number;
}

const tickMs = 250;

export class Countdown {
  private phase: TimerPhase = "idle";
  private endsAt = 0;
  private remaining = 0;
  private interval: ReturnType<typeof setInterval> | null = null;
  private snapshot: TimerSnapshot = { phase: "idle", remainingMs: 0 };

  constructor(
    private readonly onChange: (snapshot: TimerSnapshot) => void,
    private readonly onDone: () => void,
    private readonly now: () => number = Date.now,
  ) {}

  getSnapshot(): TimerSnapshot {
    return this.snapshot;
  }

  start(durationMs: number): void {
    this.phase = "running";
    this.endsAt = this.now() + Math.max(0, durationMs);
    this.remaining = Math.max(0, durationMs);
    this.startTicking();
    this.sync();
  }

  pause(): void {
    if (this.phase !== "running") return;
    this.remaining = Math.max(0, this.endsAt - this.now());
    this.phase = "paused";
    this.stopTicking();
    this.publish();
  }

  resume(): void {
    if (this.phase !== "paused") return;
    this.phase = "running";
    this.endsAt = this.now() + this.remaining;
    this.startTicking();
    this.sync();
  }

  /** Stops without finishing (the session ended another way). */
  stop(): void {
    this.stopTicking();
    this.phase = "idle";
    this.remaining = 0;
    this.publish();
  }

  /** Measures the remaining time against the clock now; finishes when it has run out. */
  sync(): void {
    if (this.phase !== "running") return;
    this.remaining = Math.max(0, this.endsAt - this.now());
    if (this.remaining === 0) {
      this.stopTicking();
      this.phase = "done";
      this.publish();
      this.onDone();
      return;
    }
    this.publish();
  }

  private publish(): void {
    const next = { phase: this.phase, remainingMs: this.remaining };
    if (next.phase === this.snapshot.phase && next.remainingMs === this.snapshot.remainingMs)
      return;
    this.snapshot = next;
    this.onChange(next);
  }

  private startTicking(): void {
    this.stopTicking();
    this.interval = setInterval(() => this.sync(), tickMs);
  }

  private stopTicking(): void {
    if (this.interval !== null) clearInterval(this.interval);
    this.interval = null;
  }
}

/** mm:ss of the remaining time, counting a started second as a whole one. */
export function clockText(remainingMs: number): string {
  const seconds = Math.max(0, Math.ceil(remainingMs / 1000));
  const minutes = Math.floor(seconds / 60);
  return `${String(minutes).padStart(2, "0")}:${String(seconds % 60).padStart(2, "0")}`;
}
