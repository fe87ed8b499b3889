// The state of the open Vault in the workspace navigation: the steps of an opening attempt, and
// a scan that failed or read only the first part of the Vault.

import { useVault } from "../shell/providers";
import { useStore } from "../shell/use-store";
import { openStepTexts, scanTexts } from "./messages";

export function VaultProgress() {
  const vault = useVault();
  const { attempt, contents } = useStore(vault);
  if (attempt.status === "opening") {
    return (
      <p className="vault-progress" role="status">
        {openStepTexts[attempt.step]}
      </p>
    );
  }
  if (contents.status === "failed") {
    return (
      <p className="vault-progress vault-progress--failed" role="status">
        {contents.message}
      </p>
    );
  }
  if (contents.status === "ready" && contents.scan.truncated) {
    return (
      <p className="vault-progress" role="status">
        {scanTexts.truncatedPanel}
      </p>
    );
  }
  return null;
}
