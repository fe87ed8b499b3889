// Draws one Quarry session: the catalogue's state, the spin, the entrances, the modes and the
// research-then-explain stages with the timer. Used by the Quarry tab and by the block.

import { Dices, Pause, Play, Volume2, VolumeX } from "lucide-react";
import { useEffect, type ReactNode } from "react";
import { useStore } from "../shell/use-store";
import { clockText } from "./countdown";
import { quarryTexts } from "./messages";
import type { QuarrySession, QuarrySnapshot } from "./quarry-session";
import type { QuarryItem } from "./records";
import { minuteRanges, sessionModes, type SessionMode } from "./settings";
import "./quarry.css";

const modeLabels: Record<SessionMode, string> = { spot: quarryTexts.spot, deep: quarryTexts.deep };

const comingNext = [
  quarryTexts.explorePlace,
  quarryTexts.startJourney,
  quarryTexts.understandToday,
  quarryTexts.fromVault,
];

/** Keeps the timer right after the window was hidden, where interval callbacks slow down. */
function useVisibilityResync(session: QuarrySession): void {
  useEffect(() => {
    const onVisible = () => {
      if (document.visibilityState === "visible") session.resync();
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => document.removeEventListener("visibilitychange", onVisible);
  }, [session]);
}

function ItemCard({ item, discovered }: { item: QuarryItem; discovered: boolean }) {
  return (
    <article className="quarry__item" data-quarry-key={item.quarryKey} data-discovered={discovered}>
      <h2 className="quarry__item-title">{item.title}</h2>
      <p className="quarry__item-tags">
        {[item.subject?.label, item.submenu?.label, item.type.label, item.depth.label]
          .filter((label) => label !== undefined && label !== "")
          .join(" · ")}
      </p>
      {item.summary === "" ? null : <p className="quarry__item-summary">{item.summary}</p>}
    </article>
  );
}

function Entrances({ session, state }: { session: QuarrySession; state: QuarrySnapshot }) {
  const subjects = state.subjects;
  return (
    <section className="quarry__entrances" aria-label={quarryTexts.entrances}>
      <div className="quarry__row">
        <button
          type="button"
          className="quarry__button"
          aria-pressed={state.entrance === "surprise"}
          onClick={() => session.chooseEntrance("surprise")}
        >
          {quarryTexts.surpriseMe}
        </button>
        <button
          type="button"
          className="quarry__button"
          aria-pressed={state.entrance === "subject"}
          onClick={() => session.chooseEntrance("subject")}
        >
          {quarryTexts.chooseSubject}
        </button>
        {comingNext.map((label) => (
          <button key={label} type="button" className="quarry__button" disabled>
            {label} <span className="quarry__badge">{quarryTexts.comingNext}</span>
          </button>
        ))}
      </div>
      {state.entrance !== "subject" ? null : subjects.phase === "loaded" ? (
        <label className="quarry__field">
          {quarryTexts.subjects}
          <select
            value={`${state.scope.subject ?? ""}/${state.scope.submenu ?? ""}`}
            onChange={(event) => {
              const [subject = "", submenu = ""] = event.target.value.split("/");
              session.chooseScope({
                subject: subject === "" ? null : subject,
                submenu: submenu === "" ? null : submenu,
              });
            }}
          >
            <option value="/">{quarryTexts.surpriseMe}</option>
            {subjects.subjects.map((subject) => [
              <option key={subject.key} value={`${subject.key}/`}>
                {quarryTexts.allOfSubject(subject.label)}
              </option>,
              ...subject.submenus.map((submenu) => (
                <option
                  key={`${subject.key}/${submenu.key}`}
                  value={`${subject.key}/${submenu.key}`}
                >
                  {`${subject.label} · ${submenu.label}`}
                </option>
              )),
            ])}
          </select>
        </label>
      ) : (
        <p className="quarry__note" role="status">
          {subjects.phase === "failed" ? subjects.message : quarryTexts.loadingSubjects}
        </p>
      )}
    </section>
  );
}

function Landing({ state }: { state: QuarrySnapshot }) {
  if (state.spinning) {
    return (
      <p className="quarry__shuffle" role="status" aria-live="polite">
        {state.shuffleTitle ?? quarryTexts.spinning}
      </p>
    );
  }
  const landing = state.landing;
  if (landing === null) return null;
  const text =
    landing.kind === "discovered"
      ? quarryTexts.discovered
      : landing.kind === "only"
        ? quarryTexts.onlyQuarry
        : landing.kind === "none"
          ? quarryTexts.noQuarry
          : landing.message;
  return (
    <p className="quarry__landing" role="status" data-landing={landing.kind}>
      {text}
    </p>
  );
}

function Modes({ session, state }: { session: QuarrySession; state: QuarrySnapshot }) {
  const locked = state.stage !== "revealed";
  const mode = state.mode;
  const range = minuteRanges[mode];
  const minutes = state.minutes[mode];
  return (
    <section className="quarry__modes" aria-label={quarryTexts.modes}>
      <div className="quarry__row" role="radiogroup" aria-label={quarryTexts.modes}>
        {sessionModes.map((m) => (
          <button
            key={m}
            type="button"
            role="radio"
            aria-checked={m === mode}
            className="quarry__button"
            disabled={locked}
            onClick={() => session.setMode(m)}
          >
            {modeLabels[m]}
          </button>
        ))}
      </div>
      {mode === "deep" ? <p className="quarry__note">{quarryTexts.deepDescription}</p> : null}
      <div className="quarry__row">
        <label className="quarry__field">
          {quarryTexts.minutes}
          <input
            type="number"
            min={range.min}
            max={range.max}
            step={1}
            value={minutes}
            disabled={locked}
            onChange={(event) => session.setMinutes(mode, event.target.valueAsNumber)}
          />
        </label>
        {state.savedFor === mode ? (
          <span className="quarry__note" role="status">
            {quarryTexts.savedForNextTime}
          </span>
        ) : null}
        <button
          type="button"
          className="quarry__button quarry__button--primary"
          disabled={!session.canStart() || locked}
          title={state.discovered ? undefined : quarryTexts.needsDiscovery}
          onClick={() => session.start()}
        >
          {mode === "spot" ? quarryTexts.startSpot(minutes) : quarryTexts.startDeep(minutes)}
        </button>
      </div>
    </section>
  );
}

function Timer({ session, state }: { session: QuarrySession; state: QuarrySnapshot }) {
  const timer = state.timer;
  if (timer.phase !== "running" && timer.phase !== "paused") return null;
  const running = timer.phase === "running";
  return (
    <div className="quarry__timer quarry__row" data-timer={timer.phase}>
      <span className="quarry__clock" role="timer" aria-label={quarryTexts.timer}>
        {clockText(timer.remainingMs)}
      </span>
      <button
        type="button"
        className="quarry__button"
        onClick={() => (running ? session.pause() : session.resume())}
      >
        {running ? <Pause size={14} aria-hidden /> : <Play size={14} aria-hidden />}
        {running ? quarryTexts.pause : quarryTexts.resume}
      </button>
    </div>
  );
}

function MaterialView({ state, session }: { state: QuarrySnapshot; session: QuarrySession }) {
  const material = state.material;
  if (material.phase === "loading" || material.phase === "idle") {
    return (
      <p className="quarry__note" role="status">
        {quarryTexts.loadingMaterial}
      </p>
    );
  }
  if (material.phase === "failed") {
    return (
      <p className="quarry__note" role="alert">
        {quarryTexts.materialFailed}{" "}
        <button type="button" className="quarry__button" onClick={() => session.loadMaterial()}>
          {quarryTexts.tryAgain}
        </button>
      </p>
    );
  }
  const { summary, sources } = material.material;
  return (
    <div className="quarry__material">
      {summary === "" ? null : <p className="quarry__material-summary">{summary}</p>}
      {sources.length === 0 ? null : (
        <section aria-label={quarryTexts.sources}>
          <h3 className="quarry__sources-title">{quarryTexts.sources}</h3>
          <ul className="quarry__sources">
            {sources.map((source) => (
              <li key={source.sourceKey}>
                {source.title}
                {source.publisher === null ? null : ` — ${source.publisher}`}
                {source.url === null ? null : (
                  <span className="quarry__source-url"> {source.url}</span>
                )}
              </li>
            ))}
          </ul>
        </section>
      )}
    </div>
  );
}

function StageView({ session, state }: { session: QuarrySession; state: QuarrySnapshot }) {
  const action = (label: string, act: () => void) => (
    <button type="button" className="quarry__button quarry__button--primary" onClick={act}>
      {label}
    </button>
  );
  switch (state.stage) {
    case "revealed":
      return null;
    case "researching":
      return (
        <section className="quarry__stage" data-stage="researching">
          <MaterialView state={state} session={session} />
          {action(quarryTexts.readyToExplain, () => session.readyToExplain())}
        </section>
      );
    case "ready":
      return (
        <section className="quarry__stage" data-stage="ready">
          <p className="quarry__prompt">{quarryTexts.explainNow}</p>
          {action(quarryTexts.startExplaining, () => session.startExplaining())}
        </section>
      );
    case "speaking":
      return (
        <section className="quarry__stage" data-stage="speaking">
          <p className="quarry__prompt">{quarryTexts.speakNow}</p>
          {action(quarryTexts.explained, () => session.explained())}
        </section>
      );
    case "completed":
      return (
        <section className="quarry__stage" data-stage="completed">
          <p className="quarry__prompt" role="status">
            {quarryTexts.completed}
          </p>
          <MaterialView state={state} session={session} />
        </section>
      );
  }
}

export function QuarryView({
  session,
  spinSlot,
  children,
}: {
  session: QuarrySession;
  /** Replaces the spin button (the block without a catalogue says what it needs instead). */
  spinSlot?: ReactNode;
  children?: ReactNode;
}) {
  const state = useStore(session);
  useVisibilityResync(session);
  const catalogue = state.catalogue;
  return (
    <div
      className="quarry"
      data-catalogue={catalogue.phase}
      data-stage={state.stage}
      data-spinning={state.spinning ? "" : undefined}
    >
      {catalogue.phase === "unavailable" ? (
        <section className="quarry__unavailable" role="status">
          <h2 className="quarry__unavailable-title">{catalogue.title}</h2>
          <p className="quarry__note">{catalogue.message}</p>
        </section>
      ) : catalogue.phase === "loading" ? (
        <p className="quarry__note" role="status" aria-busy="true">
          {quarryTexts.loading}
        </p>
      ) : (
        <p className="quarry__note">
          {quarryTexts.counts(catalogue.counts.quarries, catalogue.counts.subjects)}
          {state.discoveredCount > 0
            ? ` · ${quarryTexts.discoveredCount(state.discoveredCount)}`
            : ""}
        </p>
      )}
      {catalogue.phase === "ready" ? <Entrances session={session} state={state} /> : null}
      <div className="quarry__row">
        {spinSlot ?? (
          <button
            type="button"
            className="quarry__button quarry__button--primary"
            disabled={!session.canSpin()}
            onClick={() => session.spin()}
          >
            <Dices size={16} aria-hidden />
            {state.spinning ? quarryTexts.spinning : quarryTexts.spin}
          </button>
        )}
        <button
          type="button"
          className="quarry__button quarry__icon-button"
          aria-label={state.muted ? quarryTexts.unmuteSounds : quarryTexts.muteSounds}
          title={state.muted ? quarryTexts.unmuteSounds : quarryTexts.muteSounds}
          aria-pressed={state.muted}
          onClick={() => session.setMuted(!state.muted)}
        >
          {state.muted ? <VolumeX size={16} aria-hidden /> : <Volume2 size={16} aria-hidden />}
        </button>
        {children}
      </div>
      <Landing state={state} />
      {state.item === null || state.spinning ? null : (
        <ItemCard item={state.item} discovered={state.discovered} />
      )}
      <Modes session={session} state={state} />
      <Timer session={session} state={state} />
      <StageView session={session} state={state} />
    </div>
  );
}
