// The line under a document tab that says what is going on with its file, in a fixed order of
// precedence, with the actions the writer can take there.

import { reviewTexts } from "../review/messages";
import { failureSentences, statusTexts } from "./messages";
import type { ControllerStatus } from "./save-types";

export type StatusAction = "try-again" | "reload" | "keep-mine" | "use-disk" | "compare";

export interface StatusLine {
  readonly kind: "reload-error" | "reload" | "conflict" | "detached" | "save-error";
  readonly text: string;
  /** The protection the text has while the file is not current, when it matters. */
  readonly protectionNote: string | null;
  readonly actions: readonly StatusAction[];
}

function protectionNote(status: ControllerStatus): string | null {
  if (status.protection === "recovery-only") return statusTexts.recoveryOnly;
  if (status.protection === "unprotected") return statusTexts.unprotected;
  return null;
}

/** `reloadError` is the message of a failed re-read, shown before anything else. */
export function statusLine(
  status: ControllerStatus | null,
  reloadError: string | null,
): StatusLine | null {
  if (reloadError !== null) {
    return {
      kind: "reload-error",
      text: `${reloadError}${statusTexts.reloadErrorSuffix}`,
      protectionNote: null,
      actions: ["try-again"],
    };
  }
  if (status === null) return null;
  if (status.reloadRequired && status.state === "clean") {
    return {
      kind: "reload",
      text: statusTexts.changedOutside,
      protectionNote: null,
      actions: ["reload"],
    };
  }
  if (status.state === "conflict") {
    return {
      kind: "conflict",
      text: statusTexts.conflict,
      protectionNote: protectionNote(status),
      actions: ["keep-mine", "compare", "use-disk"],
    };
  }
  if (status.state === "detached") {
    return {
      kind: "detached",
      text: statusTexts.detached,
      protectionNote: protectionNote(status),
      actions: [],
    };
  }
  if (status.state === "save-error") {
    const sentence = failureSentences[status.failure ?? "unknown"];
    return {
      kind: "save-error",
      text: `${sentence}${statusTexts.saveErrorSuffix}`,
      protectionNote: protectionNote(status),
      actions: [],
    };
  }
  return null;
}

export const actionLabels: Record<StatusAction, string> = {
  "try-again": statusTexts.tryAgain,
  reload: statusTexts.reload,
  "keep-mine": statusTexts.keepMine,
  "use-disk": statusTexts.useDisk,
  compare: reviewTexts.compare,
};
