// The review shown in a document's tab: the writer's side (with the changes taken so far) and the
// file on disk side by side, the changed lines marked, and the controls to move between changes,
// take the disk's lines for one, finish or cancel. The merge view only shows text; every choice
// goes to the review session, which merges over the exact bytes.

import type { MergeView } from "@codemirror/merge";
import { ArrowLeftToLine, Check, ChevronDown, ChevronUp, Undo2, X } from "lucide-react";
import { useLayoutEffect, useRef, type ReactNode } from "react";
import { useStore } from "../shell/use-store";
import { displayText, openDisplayChanges } from "./line-merge";
import { createMergeDisplay, replaceText, showCurrent } from "./merge-display";
import { reviewTexts } from "./messages";
import type { ReviewSession, ReviewSource, ReviewState } from "./review-session";
import "./review.css";

/** Where change `index` stands on each side, in lines. */
function sideLabels(source: ReviewSource): { mine: string; disk: string } {
  if (source.labels !== undefined) return source.labels;
  const mine = source.kind === "recovery" ? reviewTexts.recoveryLabel : reviewTexts.mineLabel;
  return { mine, disk: reviewTexts.diskLabel };
}

function currentRanges(state: ReviewState) {
  const chunk = state.chunks[state.current];
  const merged = state.merged.ranges[state.current];
  if (chunk === undefined || merged === undefined) return null;
  return { mine: merged, theirs: { from: chunk.fromTheirs, to: chunk.toTheirs } };
}

/** The merge view in a host element, kept in step with the session's state. */
function useMergeView(session: ReviewSession, state: ReviewState) {
  const hostRef = useRef<HTMLDivElement>(null);
  const viewRef = useRef<{ merge: MergeView; diskRevision: number } | null>(null);
  const ready = state.diskRevision > 0;

  useLayoutEffect(() => {
    const host = hostRef.current;
    if (host === null || !ready) return;
    const initial = session.getSnapshot();
    const pick = (side: "mine" | "theirs", line: number) => {
      const now = session.getSnapshot();
      const index = now.chunks.findIndex((chunk, i) => {
        const range =
          side === "mine" ? now.merged.ranges[i]! : { from: chunk.fromTheirs, to: chunk.toTheirs };
        return line >= range.from && line < Math.max(range.to, range.from + 1);
      });
      if (index >= 0) session.select(index);
    };
    const merge = createMergeDisplay({
      host,
      mine: initial.merged.lines,
      theirs: initial.theirs,
      mineLabel: sideLabels(session.source).mine,
      diskLabel: sideLabels(session.source).disk,
      changes: openDisplayChanges(initial.merged, initial.theirs, initial.chunks, initial.choices),
      onPick: pick,
    });
    viewRef.current = { merge, diskRevision: initial.diskRevision };
    return () => {
      merge.destroy();
      viewRef.current = null;
    };
  }, [session, ready]);

  useLayoutEffect(() => {
    const current = viewRef.current;
    if (current === null) return;
    const { merge } = current;
    if (current.diskRevision !== state.diskRevision) {
      current.diskRevision = state.diskRevision;
      replaceText(merge.b, displayText(state.theirs));
    }
    replaceText(merge.a, displayText(state.merged.lines));
    const ranges = currentRanges(state);
    showCurrent(merge.a, ranges?.mine ?? null);
    showCurrent(merge.b, ranges?.theirs ?? null);
  }, [state]);

  return hostRef;
}

function ToolButton({
  label,
  icon,
  onClick,
  disabled,
  primary,
}: {
  label: string;
  icon: ReactNode;
  onClick: () => void;
  disabled?: boolean;
  primary?: boolean;
}) {
  return (
    <button
      type="button"
      className={primary === true ? "button button--primary" : "button"}
      onClick={onClick}
      disabled={disabled}
    >
      {icon}
      <span>{label}</span>
    </button>
  );
}

export default function ReviewPane({ session }: { session: ReviewSession }) {
  const state = useStore(session);
  const hostRef = useMergeView(session, state);
  const total = state.chunks.length;
  const ready = state.phase === "ready";
  const choice = state.current >= 0 ? state.choices[state.current] : undefined;
  const iconProps = { size: 16, "aria-hidden": true } as const;
  const { mine: mineLabel, disk: diskLabel } = sideLabels(session.source);
  return (
    <section
      className="review-pane"
      aria-label={reviewTexts.regionLabel(session.source.fileName)}
      data-phase={state.phase}
      data-changes={total}
      data-current={state.current}
    >
      <div className="review-pane__bar" role="toolbar" aria-label={reviewTexts.toolbarLabel}>
        <ToolButton
          label={reviewTexts.previous}
          icon={<ChevronUp {...iconProps} />}
          onClick={() => session.previous()}
          disabled={!ready || total === 0}
        />
        <ToolButton
          label={reviewTexts.next}
          icon={<ChevronDown {...iconProps} />}
          onClick={() => session.next()}
          disabled={!ready || total === 0}
        />
        <span className="review-pane__count" role="status">
          {state.phase === "loading"
            ? reviewTexts.loading
            : total === 0
              ? reviewTexts.noChanges
              : `${reviewTexts.position(state.current + 1, total)} · ${reviewTexts.count(total)}`}
        </span>
        {choice === "theirs" ? (
          <ToolButton
            label={reviewTexts.keepMine}
            icon={<Undo2 {...iconProps} />}
            onClick={() => session.choose(state.current, "mine")}
            disabled={!ready}
          />
        ) : (
          <ToolButton
            label={reviewTexts.takeDisk}
            icon={<ArrowLeftToLine {...iconProps} />}
            onClick={() => session.choose(state.current, "theirs")}
            disabled={!ready || choice === undefined}
          />
        )}
        <span className="review-pane__spacer" />
        <ToolButton
          label={reviewTexts.finish}
          icon={<Check {...iconProps} />}
          onClick={() => void session.finish()}
          disabled={!ready}
          primary
        />
        <ToolButton
          label={reviewTexts.cancel}
          icon={<X {...iconProps} />}
          onClick={() => session.cancel()}
          disabled={state.phase === "finishing"}
        />
      </div>
      {state.phase === "finishing" ? (
        <p className="review-pane__note" role="status">
          {reviewTexts.finishing}
        </p>
      ) : null}
      {state.notice !== null ? (
        <p className="notice review-pane__note" role="alert" data-kind="notice">
          {state.notice}
        </p>
      ) : null}
      {state.error !== null ? (
        <p className="notice review-pane__note" role="alert" data-kind="error">
          {state.error}
        </p>
      ) : null}
      <div className="review-pane__labels" aria-hidden="true">
        <span>{mineLabel}</span>
        <span>{diskLabel}</span>
      </div>
      <div className="review-pane__merge" ref={hostRef} />
    </section>
  );
}
