// One Wisp conversation drawn for a surface: the notices about its answers and where it is kept,
// the turns, the sources (tab and panel), the suggested questions and the composer. It only
// draws the conversation's state and forwards the writer's intents to it.

import { MessageSquarePlus } from "lucide-react";
import { useRef, useState, type ReactNode } from "react";
import { useStore } from "../../shell/use-store";
import type { StoreNotice, WispConversation } from "../conversation/conversation";
import { wispSurfaceTexts as texts, wispTexts } from "../messages";
import { Composer } from "./composer";
import type { SourceAttachments } from "./source-attachments";
import type { SourceCatalog } from "./source-catalog";
import { SourcesBar } from "./sources-bar";
import { TurnList } from "./turn-list";
import "./wisp-surfaces.css";

export type WispVariant = "tab" | "panel" | "block";

const storeNotices: Record<Exclude<StoreNotice, null>, string> = {
  not_saved: wispTexts.notSaved,
  no_longer_saved: wispTexts.noLongerSaved,
  not_kept: wispTexts.notKept,
};

export function Notices({
  variant,
  writtenInAdvance,
  storeNotice,
}: {
  variant: WispVariant;
  writtenInAdvance: boolean;
  storeNotice: StoreNotice;
}) {
  return (
    <>
      {writtenInAdvance ? (
        <p className="wisp-notice" data-notice="written-in-advance">
          {variant === "block" ? wispTexts.writtenInAdvanceBlock : wispTexts.writtenInAdvance}
        </p>
      ) : null}
      {storeNotice !== null ? (
        <p className="wisp-notice" data-notice={storeNotice} role="status">
          {storeNotices[storeNotice]}
        </p>
      ) : null}
    </>
  );
}

export function NewConversationButton({ conversation }: { conversation: WispConversation }) {
  return (
    <button
      type="button"
      className="button wisp-new"
      onClick={() => conversation.newConversation()}
    >
      <MessageSquarePlus size={14} aria-hidden="true" />
      {wispTexts.newConversation}
    </button>
  );
}

export function ConversationView({
  conversation,
  variant,
  attachments,
  catalog = null,
  header,
}: {
  conversation: WispConversation;
  variant: WispVariant;
  /** The sources surface; the block has none. */
  attachments?: SourceAttachments;
  catalog?: SourceCatalog | null;
  header?: ReactNode;
}) {
  const state = useStore(conversation);
  const [draft, setDraft] = useState("");
  const field = useRef<HTMLTextAreaElement>(null);
  const send = () => {
    if (conversation.ask(draft, attachments?.sources() ?? [])) setDraft("");
  };
  const suggest = (question: string) => {
    setDraft(question);
    field.current?.focus();
  };
  return (
    <div
      className="wisp-conversation"
      data-variant={variant}
      data-phase={state.phase}
      data-thread-id={state.threadId ?? ""}
    >
      {header !== undefined ? <div className="wisp-conversation__header">{header}</div> : null}
      <Notices
        variant={variant}
        writtenInAdvance={state.writtenInAdvance}
        storeNotice={state.storeNotice}
      />
      <TurnListOrEmpty conversation={conversation} variant={variant} onSuggest={suggest} />
      {state.answersFrom !== null ? (
        <p className="wisp-answers-from" data-notice="answers-from">
          {state.answersFrom}
        </p>
      ) : null}
      {attachments !== undefined ? (
        <SourcesBar catalog={catalog} attachments={attachments} />
      ) : null}
      <Composer
        draft={draft}
        onDraft={setDraft}
        running={state.running}
        onSend={send}
        onStop={() => conversation.stop()}
        field={field}
      />
    </div>
  );
}

function TurnListOrEmpty({
  conversation,
  variant,
  onSuggest,
}: {
  conversation: WispConversation;
  variant: WispVariant;
  onSuggest: (question: string) => void;
}) {
  const { turns } = useStore(conversation);
  if (turns.length > 0) return <TurnList turns={turns} />;
  if (variant === "block") return <p className="wisp-conversation__empty">{texts.emptyBlock}</p>;
  return (
    <div className="wisp-suggestions" role="group" aria-label={texts.suggestions}>
      {wispTexts.suggestedQuestions.map((question) => (
        <button
          key={question}
          type="button"
          className="button wisp-suggestions__item"
          onClick={() => onSuggest(question)}
        >
          {question}
        </button>
      ))}
    </div>
  );
}
