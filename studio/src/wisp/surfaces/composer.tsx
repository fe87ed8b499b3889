// Where the writer types a question: Enter sends it, Shift+Enter breaks the line, and while an
// answer is arriving nothing can be sent (Stop answering ends it).

import { Send, Square } from "lucide-react";
import type { KeyboardEvent, RefObject } from "react";
import { wispSurfaceTexts as texts, wispTexts } from "../messages";

export function Composer({
  draft,
  onDraft,
  running,
  onSend,
  onStop,
  field,
}: {
  draft: string;
  onDraft: (text: string) => void;
  running: boolean;
  onSend: () => void;
  onStop: () => void;
  field: RefObject<HTMLTextAreaElement | null>;
}) {
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey || event.nativeEvent.isComposing) return;
    event.preventDefault();
    if (!running) onSend();
  };
  const empty = draft.trim() === "";
  return (
    <div className="wisp-composer" data-running={running ? "" : undefined}>
      <textarea
        ref={field}
        className="wisp-composer__field"
        aria-label={texts.composerLabel}
        placeholder={texts.composerPlaceholder}
        rows={2}
        value={draft}
        // Read-only rather than disabled while an answer arrives, so the focus stays here.
        readOnly={running}
        aria-disabled={running || undefined}
        onChange={(event) => onDraft(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <div className="wisp-composer__actions">
        {running ? (
          <button type="button" className="button wisp-composer__stop" onClick={onStop}>
            <Square size={14} aria-hidden="true" />
            {wispTexts.stopAnswering}
          </button>
        ) : null}
        <button
          type="button"
          className="button button--primary wisp-composer__send"
          disabled={running || empty}
          onClick={onSend}
        >
          <Send size={14} aria-hidden="true" />
          {texts.send}
        </button>
      </div>
    </div>
  );
}
