// What the writer is told when a Vault does not open: the message for the failure, and the
// choices the notice offers (open the enclosing Vault instead, adopt the plain folder).

import { VaultOperationError } from "./errors";
import { lastSegment } from "./locator";
import {
  failureNoticeTexts,
  openFailureMessages,
  openFailureNotVaultError,
  openFailureOtherCode,
} from "./messages";

export interface OpenFailure {
  readonly message: string;
  /** The chosen plain folder, which may be opened as a Vault. */
  readonly adoptableRoot?: string;
  /** The Vault the chosen folder overlaps. */
  readonly enclosingRoot?: string;
}

function sameFolder(a: string, b: string): boolean {
  const trim = (p: string) => (p.length > 1 ? p.replace(/[\\/]+$/, "") : p);
  return trim(a) === trim(b);
}

export function describeOpenFailure(error: unknown, root: string, creating: boolean): OpenFailure {
  if (!(error instanceof VaultOperationError)) return { message: openFailureNotVaultError };
  if (error.code === "already_exists") {
    const message = error.detail ?? openFailureMessages.already_exists ?? openFailureOtherCode;
    return error.path === undefined ? { message } : { message, enclosingRoot: error.path };
  }
  const message = openFailureMessages[error.code] ?? openFailureOtherCode;
  if (
    error.code === "vault_unavailable" &&
    !creating &&
    error.path !== undefined &&
    sameFolder(error.path, root)
  ) {
    return { message, adoptableRoot: root };
  }
  return { message };
}

export type NoticeAction = "open-enclosing" | "adopt" | "choose-another" | "keep";

export interface OpenFailureNotice {
  readonly title: string;
  readonly body: readonly string[];
  readonly actions: readonly { readonly action: NoticeAction; readonly label: string }[];
}

export function openFailureNotice(failure: OpenFailure, vaultOpen: boolean): OpenFailureNotice {
  const t = failureNoticeTexts;
  let title: string;
  let body: string[];
  const actions: { action: NoticeAction; label: string }[] = [];
  if (failure.enclosingRoot !== undefined) {
    const name = lastSegment(failure.enclosingRoot) || failure.enclosingRoot;
    title = t.overlaps(name);
    body = [t.overlapsDetail];
    actions.push({ action: "open-enclosing", label: t.openInstead(name) });
  } else if (failure.adoptableRoot !== undefined) {
    title = t.adoptTitle;
    body = [failure.message];
    actions.push({ action: "adopt", label: t.adopt });
  } else {
    title = t.couldNotOpen;
    body = [failure.message];
  }
  body.push(t.unchanged);
  actions.push({ action: "choose-another", label: t.chooseAnother });
  if (vaultOpen) actions.push({ action: "keep", label: t.keep });
  return { title, body, actions };
}
