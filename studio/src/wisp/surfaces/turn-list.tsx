// The turns of a conversation, oldest first: the writer's questions and Wisp's answers line by
// line as they arrive, with the sentence under an answer that did not finish normally.

import { LoaderCircle } from "lucide-react";
import { useLayoutEffect, useRef } from "react";
import type { ConversationTurn } from "../conversation/conversation";
import { wispSurfaceTexts as texts, wispTexts } from "../messages";

/** What a turn's data-state says: thinking, arriving, or how it ended. */
function turnState(turn: ConversationTurn): string {
  if (turn.thinking) return "thinking";
  return turn.outcome ?? (turn.role === "wisp" ? "streaming" : "asked");
}

function Turn({ turn }: { turn: ConversationTurn }) {
  const failed = turn.outcome === "failed" || turn.outcome === "stale";
  return (
    <li
      className="wisp-turn"
      data-role={turn.role}
      data-state={turnState(turn)}
      data-turn-id={turn.id}
    >
      <p className="wisp-turn__who">
        {turn.role === "you" ? texts.you : texts.wisp}
        {turn.writtenInAdvance ? (
          <span className="wisp-turn__mark">{wispTexts.writtenInAdvanceMark}</span>
        ) : null}
      </p>
      {turn.thinking ? (
        <p className="wisp-turn__thinking">
          <LoaderCircle size={14} aria-hidden="true" className="wisp-turn__spinner" />
          {texts.thinking}
        </p>
      ) : null}
      {turn.lines.map((line, index) => (
        <p key={index} className="wisp-turn__line">
          {line}
        </p>
      ))}
      {turn.note !== null ? (
        <p className="wisp-turn__note" data-failed={failed ? "" : undefined}>
          {turn.note}
        </p>
      ) : null}
    </li>
  );
}

export function TurnList({ turns }: { turns: readonly ConversationTurn[] }) {
  const list = useRef<HTMLOListElement>(null);
  // The newest turn stays in view while an answer arrives.
  useLayoutEffect(() => {
    const element = list.current;
    if (element !== null) element.scrollTop = element.scrollHeight;
  }, [turns]);
  return (
    <ol
      ref={list}
      className="wisp-turns"
      role="log"
      aria-live="polite"
      aria-label={texts.conversationLabel}
      tabIndex={0}
    >
      {turns.map((turn) => (
        <Turn key={turn.id} turn={turn} />
      ))}
    </ol>
  );
}
