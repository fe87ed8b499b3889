// One Quarry session: the catalogue's loading, the shuffle pool, the spin and its landing, the
// mode and duration, and the research-then-explain stages with their timer. Plain TypeScript; the
// tab and the block only draw its snapshot and forward the writer's choices. Every answer that
// arrives is checked against the request epoch it belongs to before it is applied.

import type { CatalogueClient, Scope } from "./catalogue-client";
import { shufflePoolLimit } from "./catalogue-client";
import { Countdown } from "./countdown";
import type { QuarryItem } from "./records";
import {
  allOfTheCatalogue,
  noCatalogue,
  unavailableFor,
  type Entrance,
  type QuarrySnapshot,
  type SessionStart,
} from "./session-state";
import {
  clampMinutes,
  defaultMinutes,
  withDefaultMinutes,
  type QuarrySettings,
  type SessionMode,
} from "./settings";
import { nextShuffleTitle, shuffleOffset, type RandomSource } from "./shuffle";
import type { QuarrySound } from "./sounds";
import { Observable } from "../shell/observable";

export type {
  CatalogueState,
  Entrance,
  Landing,
  MaterialState,
  QuarrySnapshot,
  SessionStart,
  Stage,
  SubjectsState,
} from "./session-state";

export const spinDurationMs = 5000;
export const shuffleIntervalMs = 150;

export interface SessionOptions {
  /** Absent when the build configures no catalogue: the session is unavailable at once. */
  readonly client: CatalogueClient | null;
  readonly settings: { read(): QuarrySettings; write(settings: QuarrySettings): void };
  readonly reducedMotion: () => boolean;
  readonly play: (sound: QuarrySound, muted: boolean) => void;
  readonly random?: RandomSource;
  /** Called when a spin discovers an item (a block writes itself back). */
  readonly onDiscovered?: (item: QuarryItem) => void;
  readonly start?: SessionStart;
}

export class QuarrySession extends Observable<QuarrySnapshot> {
  private settings: QuarrySettings;
  private readonly countdown: Countdown;
  private readonly random: RandomSource;
  private pool: string[] = [];
  private loadEpoch = 0;
  private spinEpoch = 0;
  private materialEpoch = 0;
  private spinTimers: ReturnType<typeof setTimeout>[] = [];
  private disposed = false;

  constructor(private readonly options: SessionOptions) {
    const settings = options.settings.read();
    const start = options.start ?? {};
    const mode = start.mode ?? "spot";
    const minutes = {
      spot: settings.spotDefault,
      deep: settings.deepDefault,
      [mode]: clampMinutes(mode, start.minutes ?? defaultMinutes(settings, mode)),
    };
    super({
      catalogue: options.client === null ? noCatalogue : { phase: "loading" },
      item: start.item ?? null,
      discovered: (start.item ?? null) !== null,
      discoveredCount: 0,
      spinning: false,
      shuffleTitle: null,
      landing: null,
      mode,
      minutes,
      savedFor: null,
      stage: "revealed",
      timer: { phase: "idle", remainingMs: 0 },
      material: { phase: "idle" },
      muted: settings.muted,
      entrance: start.entrance ?? "surprise",
      scope: allOfTheCatalogue,
      subjects: { phase: "idle" },
    });
    this.settings = settings;
    this.random = options.random ?? Math.random;
    this.countdown = new Countdown(
      (timer) => this.update({ timer }),
      () => this.timerEnded(),
    );
  }

  private get state(): QuarrySnapshot {
    return this.getSnapshot();
  }

  private update(change: Partial<QuarrySnapshot>): void {
    if (this.disposed) return;
    this.set({ ...this.state, ...change });
  }

  private timerActive(): boolean {
    const phase = this.state.timer.phase;
    return phase === "running" || phase === "paused";
  }

  /** Reads the counts, then draws an item and fills the shuffle pool at the same time. */
  async load(): Promise<void> {
    const client = this.options.client;
    if (client === null) return this.update({ catalogue: noCatalogue });
    const epoch = ++this.loadEpoch;
    this.update({ catalogue: { phase: "loading" } });
    const counts = await client.catalogue();
    if (epoch !== this.loadEpoch) return;
    if (!counts.ok) return this.update({ catalogue: unavailableFor(counts.error) });
    const scope = this.state.scope;
    const keepItem = this.state.item !== null;
    const [drawn] = await Promise.all([
      keepItem ? null : client.discover(scope, null),
      this.fillPool(scope, counts.value.quarries),
    ]);
    if (epoch !== this.loadEpoch) return;
    if (drawn !== null && !drawn.ok) return this.update({ catalogue: unavailableFor(drawn.error) });
    const item = drawn?.value ?? this.state.item;
    this.update({
      catalogue: { phase: "ready", counts: counts.value },
      item,
      discovered: keepItem ? this.state.discovered : false,
    });
  }

  private async fillPool(scope: Scope, total: number): Promise<void> {
    const client = this.options.client;
    if (client === null) return;
    const page = await client.quarries(scope, {
      limit: shufflePoolLimit,
      offset: shuffleOffset(total, this.random),
    });
    // The pool only decorates the spin: without it the spin simply shows no titles.
    this.pool = page.ok ? page.value.items.map((item) => item.title) : [];
  }

  /** The number of items in a scope, as the catalogue and its subjects report them. */
  private scopeTotal(scope: Scope): number {
    const catalogue = this.state.catalogue;
    const all = catalogue.phase === "ready" ? catalogue.counts.quarries : 0;
    if (scope.subject === null) return all;
    const subjects = this.state.subjects;
    if (subjects.phase !== "loaded") return 0;
    const subject = subjects.subjects.find((s) => s.key === scope.subject);
    if (subject === undefined) return 0;
    if (scope.submenu === null) return subject.quarryCount;
    return subject.submenus.find((s) => s.key === scope.submenu)?.quarryCount ?? 0;
  }

  canSpin(): boolean {
    return this.state.catalogue.phase === "ready" && !this.state.spinning && !this.timerActive();
  }

  spin(): void {
    const client = this.options.client;
    if (client === null || !this.canSpin()) return;
    const epoch = ++this.spinEpoch;
    const hadItem = this.state.item;
    const reduced = this.options.reducedMotion();
    let answer: Awaited<ReturnType<CatalogueClient["discover"]>> | null = null;
    let shuffled = reduced;
    const land = () => {
      if (epoch !== this.spinEpoch || answer === null || !shuffled) return;
      this.clearSpinTimers();
      this.landWith(answer, hadItem);
    };
    this.update({
      spinning: true,
      landing: null,
      shuffleTitle: reduced ? null : nextShuffleTitle(this.pool, null, this.random),
    });
    this.options.play("spin", this.state.muted);
    if (!reduced) {
      this.spinTimers.push(
        setInterval(() => {
          this.update({
            shuffleTitle: nextShuffleTitle(this.pool, this.state.shuffleTitle, this.random),
          });
        }, shuffleIntervalMs),
        setTimeout(() => {
          shuffled = true;
          land();
        }, spinDurationMs),
      );
    }
    void client.discover(this.state.scope, hadItem?.quarryKey ?? null).then((result) => {
      answer = result;
      land();
    });
  }

  private landWith(
    answer: Awaited<ReturnType<CatalogueClient["discover"]>>,
    hadItem: QuarryItem | null,
  ): void {
    if (!answer.ok) {
      return this.update({
        spinning: false,
        shuffleTitle: null,
        landing: { kind: "error", message: answer.error.message },
      });
    }
    if (answer.value === null) {
      return this.update({
        spinning: false,
        shuffleTitle: null,
        landing: { kind: hadItem !== null ? "only" : "none" },
      });
    }
    const item = answer.value;
    this.materialEpoch += 1;
    this.update({
      spinning: false,
      shuffleTitle: null,
      landing: { kind: "discovered" },
      item,
      discovered: true,
      discoveredCount: this.state.discoveredCount + 1,
      stage: "revealed",
      material: { phase: "idle" },
      timer: { phase: "idle", remainingMs: 0 },
    });
    this.options.play("land", this.state.muted);
    this.options.onDiscovered?.(item);
  }

  private clearSpinTimers(): void {
    for (const timer of this.spinTimers) {
      clearTimeout(timer);
      clearInterval(timer);
    }
    this.spinTimers = [];
  }

  setMode(mode: SessionMode): void {
    if (this.timerActive() || this.state.stage !== "revealed") return;
    this.update({ mode, savedFor: null });
  }

  /** Changes a mode's duration and keeps it as that mode's default. */
  setMinutes(mode: SessionMode, minutes: number): void {
    if (!Number.isFinite(minutes)) return;
    const value = clampMinutes(mode, minutes);
    this.settings = withDefaultMinutes(this.settings, mode, value);
    this.options.settings.write(this.settings);
    this.update({ minutes: { ...this.state.minutes, [mode]: value }, savedFor: mode });
  }

  setMuted(muted: boolean): void {
    this.settings = { ...this.settings, muted };
    this.options.settings.write(this.settings);
    this.update({ muted });
  }

  canStart(): boolean {
    const s = this.state;
    return s.item !== null && s.discovered && !s.spinning && !this.timerActive();
  }

  start(): void {
    if (!this.canStart()) return;
    const mode = this.state.mode;
    this.update({ stage: mode === "deep" ? "researching" : "speaking", landing: null });
    this.loadMaterial();
    this.countdown.start(this.state.minutes[mode] * 60_000);
  }

  /** Loads the shown item's material (again, after a failure). */
  loadMaterial(): void {
    const item = this.state.item;
    const client = this.options.client;
    if (item === null) return;
    const epoch = ++this.materialEpoch;
    if (client === null) return this.update({ material: { phase: "failed" } });
    this.update({ material: { phase: "loading" } });
    void client.material(item.quarryKey).then((result) => {
      if (epoch !== this.materialEpoch) return;
      this.update({
        material: result.ok ? { phase: "loaded", material: result.value } : { phase: "failed" },
      });
    });
  }

  readyToExplain(): void {
    if (this.state.stage !== "researching") return;
    this.countdown.stop();
    this.update({ stage: "ready" });
  }

  startExplaining(): void {
    if (this.state.stage !== "ready") return;
    this.update({ stage: "speaking" });
  }

  explained(): void {
    if (this.state.stage !== "speaking") return;
    this.countdown.stop();
    this.complete();
  }

  private complete(): void {
    this.update({ stage: "completed" });
    if (this.state.material.phase === "failed") this.loadMaterial();
    this.options.play("complete", this.state.muted);
  }

  private timerEnded(): void {
    if (this.state.stage === "researching") this.update({ stage: "ready" });
    else if (this.state.stage === "speaking") this.complete();
  }

  pause(): void {
    this.countdown.pause();
  }

  resume(): void {
    this.countdown.resume();
  }

  /** Measures the timer against the clock again (the window became visible). */
  resync(): void {
    this.countdown.sync();
  }

  chooseEntrance(entrance: Entrance): void {
    this.update({ entrance });
    if (entrance === "surprise") return this.chooseScope(allOfTheCatalogue);
    void this.loadSubjects();
  }

  private async loadSubjects(): Promise<void> {
    const client = this.options.client;
    if (client === null || this.state.subjects.phase === "loaded") return;
    this.update({ subjects: { phase: "loading" } });
    const result = await client.subjects();
    this.update({
      subjects: result.ok
        ? { phase: "loaded", subjects: result.value }
        : { phase: "failed", message: result.error.message },
    });
  }

  /** Narrows spins to a subject (and submenu) and refills the shuffle pool for it. */
  chooseScope(scope: Scope): void {
    const same =
      scope.subject === this.state.scope.subject && scope.submenu === this.state.scope.submenu;
    this.update({ scope, landing: null });
    if (!same && this.state.catalogue.phase === "ready") {
      void this.fillPool(scope, this.scopeTotal(scope));
    }
  }

  dispose(): void {
    this.clearSpinTimers();
    this.countdown.stop();
    this.disposed = true;
    this.loadEpoch += 1;
    this.spinEpoch += 1;
    this.materialEpoch += 1;
  }
}
