// The notice of a Vault that did not open, with the way forward it offers.

import { useVault } from "../shell/providers";
import { useStore } from "../shell/use-store";
import { openFailureNotice, type NoticeAction } from "./open-failure";

export function VaultFailureNotice() {
  const vault = useVault();
  const snapshot = useStore(vault);
  if (snapshot.attempt.status !== "failed") return null;
  const notice = openFailureNotice(snapshot.attempt.failure, snapshot.vault.phase === "open");
  const act = (action: NoticeAction) => {
    if (action === "open-enclosing") void vault.openEnclosingVault();
    else if (action === "adopt") void vault.adoptFailedFolder();
    else if (action === "choose-another") void vault.chooseAnotherFolder();
    else vault.dismissFailure();
  };
  return (
    <section
      className="notice vault-failure"
      role="alert"
      aria-labelledby="vault-failure-title"
      id="vault-failure"
    >
      <h2 id="vault-failure-title" className="notice__title">
        {notice.title}
      </h2>
      {notice.body.map((line) => (
        <p key={line} className="notice__body">
          {line}
        </p>
      ))}
      <div className="notice__actions">
        {notice.actions.map(({ action, label }, index) => (
          <button
            key={action}
            type="button"
            className={index === 0 ? "button button--primary" : "button"}
            onClick={() => act(action)}
          >
            {label}
          </button>
        ))}
      </div>
    </section>
  );
}
