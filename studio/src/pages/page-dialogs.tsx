// The two small dialogs of the pages: asking for a name (new or changed), and confirming a move
// to the Trash. Escape or the secondary button leaves without a change.

import { useEffect, useId, useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { libraryTexts } from "./messages";

function onEscape(cancel: () => void) {
  return (event: KeyboardEvent) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    cancel();
  };
}

export function NamePrompt({
  title,
  initial,
  submitLabel,
  error,
  busy,
  onSubmit,
  onCancel,
}: {
  title: string;
  initial: string;
  submitLabel: string;
  error: string | null;
  busy: boolean;
  onSubmit: (name: string) => void;
  onCancel: () => void;
}) {
  const [value, setValue] = useState(initial);
  const input = useRef<HTMLInputElement>(null);
  const titleId = useId();
  useEffect(() => {
    input.current?.focus();
    input.current?.select();
  }, []);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!busy) onSubmit(value);
  };
  return (
    <div className="modal-backdrop">
      <form
        className="modal page-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onSubmit={submit}
        onKeyDown={onEscape(onCancel)}
      >
        <h2 id={titleId} className="page-dialog__title">
          {title}
        </h2>
        <input
          ref={input}
          className="page-dialog__input"
          aria-label={title}
          value={value}
          onChange={(event) => setValue(event.target.value)}
        />
        {error !== null ? (
          <p className="page-dialog__error" role="alert">
            {error}
          </p>
        ) : null}
        <div className="page-dialog__actions">
          <button type="button" className="button" onClick={onCancel}>
            {libraryTexts.cancel}
          </button>
          <button
            type="submit"
            className="button button--primary"
            disabled={busy || value.trim() === ""}
          >
            {submitLabel}
          </button>
        </div>
      </form>
    </div>
  );
}

export function TrashConfirm({
  question,
  busy,
  onConfirm,
  onKeep,
}: {
  question: string;
  busy: boolean;
  onConfirm: () => void;
  onKeep: () => void;
}) {
  const keep = useRef<HTMLButtonElement>(null);
  const titleId = useId();
  // The safe choice has the focus, so a stray Enter keeps the item.
  useEffect(() => keep.current?.focus(), []);
  return (
    <div className="modal-backdrop">
      <div
        className="modal page-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onKeyDown={onEscape(onKeep)}
      >
        <h2 id={titleId} className="page-dialog__title">
          {question}
        </h2>
        <div className="page-dialog__actions">
          <button ref={keep} type="button" className="button" onClick={onKeep}>
            {libraryTexts.keep}
          </button>
          <button
            type="button"
            className="button button--primary"
            data-danger=""
            disabled={busy}
            onClick={onConfirm}
          >
            {libraryTexts.moveToTrash}
          </button>
        </div>
      </div>
    </div>
  );
}
