// The panel "TAVO found unfinished work", shown over the main layout after a Vault opened with
// recovery drafts or interrupted saves, or the notice that the check itself failed.

import { reviewTexts } from "../review/messages";
import { useEditing } from "../shell/providers";
import { useStore } from "../shell/use-store";
import { draftVerdictSentences, findingSentences, recoveryPanelTexts } from "./messages";
import { findingKey, type RecoveryPanel } from "./recovery-panel";

export function UnfinishedWorkPanel() {
  const surface = useEditing().surface;
  return surface === undefined ? null : <PanelView panel={surface.recovery} />;
}

function PanelView({ panel }: { panel: RecoveryPanel }) {
  const state = useStore(panel);
  if (state.status === "hidden") return null;
  if (state.status === "failed") {
    return (
      <section
        className="notice recovery-panel"
        id="recovery-panel"
        role="alert"
        data-state="failed"
      >
        <p className="notice__body">
          {state.checking
            ? recoveryPanelTexts.checking
            : `${state.message}${recoveryPanelTexts.failedSuffix}`}
        </p>
        <div className="notice__actions">
          <button
            type="button"
            className="button button--primary"
            disabled={state.checking}
            onClick={() => void panel.checkAgain()}
          >
            {recoveryPanelTexts.checkAgain}
          </button>
          <button type="button" className="button" onClick={() => panel.dismiss()}>
            {recoveryPanelTexts.dismiss}
          </button>
        </div>
      </section>
    );
  }
  return (
    <section
      className="notice recovery-panel"
      id="recovery-panel"
      role="region"
      aria-labelledby="recovery-panel-title"
      data-state="shown"
    >
      <div className="recovery-panel__head">
        <h2 className="notice__title" id="recovery-panel-title">
          {recoveryPanelTexts.title}
        </h2>
        <button type="button" className="button" onClick={() => panel.dismiss()}>
          {recoveryPanelTexts.dismiss}
        </button>
      </div>
      <p className="notice__body">{recoveryPanelTexts.intro}</p>
      <p className="recovery-panel__count">{recoveryPanelTexts.attention(panel.attention)}</p>
      <ul className="recovery-panel__items">
        {state.drafts.map((draft) => (
          <li
            key={draft.locator}
            className="recovery-panel__item"
            data-draft-path={draft.path}
            data-verdict={draft.verdict}
          >
            <strong className="recovery-panel__name">{draft.fileName}</strong>
            <p className="recovery-panel__sentence">{draftVerdictSentences[draft.verdict]}</p>
            {state.problems[draft.locator] !== undefined ? (
              <p className="recovery-panel__problem" role="alert">
                {state.problems[draft.locator]}
              </p>
            ) : null}
            <div className="notice__actions">
              {draft.verdict === "detached" ? null : (
                <>
                  <button
                    type="button"
                    className="button button--primary"
                    onClick={() => void panel.restore(draft)}
                  >
                    {recoveryPanelTexts.restore}
                  </button>
                  <button type="button" className="button" onClick={() => panel.openSaved(draft)}>
                    {recoveryPanelTexts.openSaved}
                  </button>
                  {panel.canCompare(draft) ? (
                    <button type="button" className="button" onClick={() => panel.compare(draft)}>
                      {reviewTexts.compare}
                    </button>
                  ) : null}
                </>
              )}
              <button type="button" className="button" onClick={() => void panel.discard(draft)}>
                {recoveryPanelTexts.discard}
              </button>
            </div>
          </li>
        ))}
        {state.findings.map((finding) => (
          <li
            key={`${finding.operationId}:${finding.path}`}
            className="recovery-panel__item"
            data-finding-path={finding.path}
            data-outcome={finding.outcome}
          >
            <strong className="recovery-panel__name">{finding.fileName}</strong>
            <p className="recovery-panel__sentence">{findingSentences[finding.outcome]}</p>
            {state.problems[findingKey(finding)] !== undefined ? (
              <p className="recovery-panel__problem" role="alert">
                {state.problems[findingKey(finding)]}
              </p>
            ) : null}
            {panel.canCompareFinding(finding) ? (
              <div className="notice__actions">
                <button
                  type="button"
                  className="button"
                  onClick={() => void panel.compareFinding(finding)}
                >
                  {reviewTexts.compare}
                </button>
              </div>
            ) : null}
          </li>
        ))}
      </ul>
    </section>
  );
}
