// The find dialog of a document: one field, "Find next", and what the last search found. It
// floats over the top of the writing surface; Escape closes it and the writer is back in the text.

import { Search, X } from "lucide-react";
import { useEffect, useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { useSurfaceValue, useSurfaceView } from "../toolbar/use-surface";
import {
  closeFindDialog,
  findDialogState,
  selectNextMatch,
  type FindDialogState,
  type FindOutcome,
} from "./find-state";
import { findTexts } from "./messages";
import "./find.css";

const sameState = (a: FindDialogState, b: FindDialogState) =>
  a.open === b.open && a.requests === b.requests;

const outcomeTexts: Record<FindOutcome, string> = {
  matched: findTexts.matched,
  "no-match": findTexts.noMatch,
};

export function FindDialog({ documentId }: { documentId: string }) {
  const view = useSurfaceView(documentId);
  const state = useSurfaceValue(documentId, findDialogState, sameState);
  const [query, setQuery] = useState("");
  const [outcome, setOutcome] = useState<FindOutcome | null>(null);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!state.open) return;
    field.current?.focus();
    field.current?.select();
  }, [state.open, state.requests]);

  if (!state.open || view === undefined) return null;

  const close = () => {
    closeFindDialog(view);
    view.focus();
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (query !== "") setOutcome(selectNextMatch(view, query));
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape") close();
    else if (event.key === "f" && (event.ctrlKey || event.metaKey)) field.current?.select();
    else return;
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <div className="find-dialog" role="dialog" aria-label={findTexts.title} onKeyDown={onKeyDown}>
      <form className="find-dialog__form" onSubmit={submit}>
        <Search className="find-dialog__icon" size={16} aria-hidden="true" />
        <input
          ref={field}
          className="find-dialog__field"
          type="text"
          aria-label={findTexts.field}
          placeholder={findTexts.field}
          spellCheck={false}
          autoComplete="off"
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setOutcome(null);
          }}
        />
        <button type="submit" className="button" disabled={query === ""}>
          {findTexts.next}
        </button>
        <button
          type="button"
          className="icon-button"
          aria-label={findTexts.close}
          title={findTexts.close}
          onClick={close}
        >
          <X size={16} aria-hidden="true" />
        </button>
      </form>
      <p className="find-dialog__status" role="status" data-outcome={outcome ?? ""}>
        {outcome === null ? "" : outcomeTexts[outcome]}
      </p>
    </div>
  );
}
