// The sentence a finished wisp turn shows under its text, from its outcome and error code.

import { failureSentence, wispTexts } from "../messages";
import type { MemoryTurn } from "../threads/turns";

/** `special` is a sentence the asking flow set itself (unusable sources, a Vault change). */
export function turnNote(turn: MemoryTurn, special: string | undefined): string | null {
  if (turn.role !== "wisp") return null;
  const hasText = turn.lines.length > 0;
  switch (turn.outcome) {
    case "stale":
      return wispTexts.stale;
    case "cancelled":
      return hasText ? wispTexts.stopped : wispTexts.stoppedBeforeStart;
    case "interrupted":
      return hasText ? wispTexts.interruptedReading : wispTexts.interruptedBeforeStart;
    case "failed":
      if (special !== undefined) return special;
      return turn.errorCode === null ? null : failureSentence(turn.errorCode);
    default:
      return null;
  }
}
