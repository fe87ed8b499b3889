// The close notice: shown when an action would drop an editor whose latest text is not saved.
// Recovery-only protection is a notice beside the work; no protection at all is a modal dialog.

import { useEffect, useRef } from "react";
import { useEditing } from "../shell/providers";
import { useStore } from "../shell/use-store";
import type { ConsentCoordinatorStore } from "./consent-coordinator";
import { closeNoticeTexts } from "./messages";

export function CloseNotice() {
  const surface = useEditing().surface;
  return surface === undefined ? null : <CloseNoticeView consent={surface.consent} />;
}

function CloseNoticeView({ consent }: { consent: ConsentCoordinatorStore }) {
  const notice = useStore(consent);
  const keep = useRef<HTMLButtonElement>(null);
  const showing = notice !== null;
  const kind = notice?.kind;

  useEffect(() => {
    if (showing) keep.current?.focus();
  }, [showing, kind]);

  // Escape keeps editing wherever the focus is: the recovery-only notice is not modal.
  useEffect(() => {
    if (!showing) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      consent.cancel();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [showing, consent]);

  if (notice === null) return null;
  const modal = notice.kind === "unprotected";
  const dialog = (
    <div
      className="close-notice"
      id="close-notice"
      role={modal ? "alertdialog" : "dialog"}
      aria-modal={modal}
      aria-labelledby="close-notice-title"
      aria-describedby="close-notice-body"
      data-kind={notice.kind}
    >
      <p className="close-notice__action">{notice.title}</p>
      <h2 className="close-notice__title" id="close-notice-title">
        {modal ? closeNoticeTexts.unprotectedTitle : closeNoticeTexts.recoveryOnlyTitle}
      </h2>
      <p className="close-notice__body" id="close-notice-body">
        {modal ? closeNoticeTexts.unprotectedBody : closeNoticeTexts.recoveryOnlyBody}
      </p>
      {notice.copy !== null ? (
        <p className="close-notice__copy" role="status">
          {notice.copy === "copied" ? closeNoticeTexts.copied : closeNoticeTexts.copyFailed}
        </p>
      ) : null}
      <div className="close-notice__actions">
        <button
          ref={keep}
          type="button"
          className="button button--primary"
          onClick={() => consent.cancel()}
        >
          {closeNoticeTexts.keepEditing}
        </button>
        <button
          type="button"
          className="button"
          disabled={notice.busy}
          onClick={() => consent.retry()}
        >
          {notice.busy ? closeNoticeTexts.protecting : closeNoticeTexts.retry}
        </button>
        <button type="button" className="button" onClick={() => void consent.copy()}>
          {closeNoticeTexts.copy}
        </button>
        {modal ? null : (
          <button
            type="button"
            className="button"
            disabled={notice.busy}
            onClick={() => consent.closeWithRecoveryCopy()}
          >
            {closeNoticeTexts.closeWithRecovery}
          </button>
        )}
      </div>
    </div>
  );
  return modal ? <div className="close-notice-backdrop">{dialog}</div> : dialog;
}
