// A file outside every Vault, shown alone and read-only: Markdown drawn as the Reading view
// (without blocks that would reach into a Vault), any other text as it is.

import { useEffect, useId, useRef, useState } from "react";
import { useDialogFocus } from "../../shell/use-dialog-focus";
import { readOnlyTexts } from "./messages";
import type { ReadOnlyFile } from "./open-files-store";

function DrawnMarkdown({ text }: { text: string }) {
  const host = useRef<HTMLDivElement>(null);
  const [drawn, setDrawn] = useState(false);
  useEffect(() => {
    let destroy: (() => void) | null = null;
    let gone = false;
    // The reading renderer brings the Markdown parser; it loads only when a file is shown.
    void import("../../editor/reading/reading-renderer").then(({ renderReading }) => {
      if (gone || host.current === null) return;
      const page = renderReading(text, { widgets: false, headingsIndex: false });
      host.current.replaceChildren(page.dom);
      destroy = page.destroy;
      setDrawn(true);
    });
    return () => {
      gone = true;
      destroy?.();
    };
  }, [text]);
  // The drawn page is put into its own element, which React leaves alone.
  return (
    <>
      {drawn ? null : <p className="read-only-view__notice">{readOnlyTexts.loading}</p>}
      <div ref={host} className="read-only-view__page" />
    </>
  );
}

export function ReadOnlyView({ shown, onClose }: { shown: ReadOnlyFile; onClose: () => void }) {
  const titleId = useId();
  const close = useRef<HTMLButtonElement>(null);
  const onKeyDown = useDialogFocus({ first: () => close.current, onClose });
  const { file, content } = shown;
  let body;
  switch (content.status) {
    case "loading":
      body = <p className="read-only-view__notice">{readOnlyTexts.loading}</p>;
      break;
    case "text":
      body =
        file.kind === "markdown" ? (
          <DrawnMarkdown text={content.text} />
        ) : (
          <pre className="read-only-view__source">{content.text}</pre>
        );
      break;
    case "not-text":
      body = <p className="read-only-view__notice">{readOnlyTexts.notText}</p>;
      break;
    case "too-large":
      body = <p className="read-only-view__notice">{readOnlyTexts.tooLarge}</p>;
      break;
    case "failed":
      body = (
        <p className="read-only-view__notice" role="alert">
          {content.message}
        </p>
      );
      break;
  }
  return (
    <div className="modal-backdrop">
      <section
        className="modal read-only-view"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        data-read-only={file.path}
        data-content={content.status}
        onKeyDown={onKeyDown}
      >
        <header className="read-only-view__header">
          <h2 id={titleId} className="read-only-view__title">
            {file.name}
          </h2>
          <span className="read-only-view__badge">{readOnlyTexts.badge}</span>
          <button ref={close} type="button" className="button" onClick={onClose}>
            {readOnlyTexts.close}
          </button>
        </header>
        <div className="read-only-view__body">{body}</div>
      </section>
    </div>
  );
}
