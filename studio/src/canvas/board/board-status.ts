// The line under a board tab that says what is going on with its file, and the choices there.

import type { ControllerStatus } from "../../editing/save-types";
import { statusTexts } from "../../editing/messages";
import { boardTexts } from "../messages";

export type BoardAction = "keep-mine" | "use-disk";

export interface BoardStatusLine {
  readonly kind: "conflict" | "save-error" | "detached";
  readonly text: string;
  readonly protectionNote: string | null;
  readonly actions: readonly BoardAction[];
}

function protectionNote(status: ControllerStatus): string | null {
  if (status.protection === "recovery-only") return statusTexts.recoveryOnly;
  if (status.protection === "unprotected") return statusTexts.unprotected;
  return null;
}

export function boardStatusLine(
  status: ControllerStatus | null,
  verifyFailure: string | null,
): BoardStatusLine | null {
  if (status === null) return null;
  switch (status.state) {
    case "conflict":
      return {
        kind: "conflict",
        text: boardTexts.conflict,
        protectionNote: protectionNote(status),
        actions: ["keep-mine", "use-disk"],
      };
    case "save-error":
      return {
        kind: "save-error",
        text: `${verifyFailure ?? boardTexts.saveFailed} ${boardTexts.nothingChanged}`,
        protectionNote: protectionNote(status),
        actions: [],
      };
    case "detached":
      return {
        kind: "detached",
        text: boardTexts.detached,
        protectionNote: protectionNote(status),
        actions: [],
      };
    default:
      return null;
  }
}

export const boardActionLabels: Record<BoardAction, string> = {
  "keep-mine": statusTexts.keepMine,
  "use-disk": statusTexts.useDisk,
};
