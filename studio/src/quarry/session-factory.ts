// A session wired to the web view: the stored settings, the reduced-motion preference (the
// Studio's own setting or the system's) and the Web Audio sounds.

import type { CatalogueClient } from "./catalogue-client";
import { QuarrySession, type SessionStart } from "./quarry-session";
import type { QuarryItem } from "./records";
import { readQuarrySettings, writeQuarrySettings } from "./settings";
import { playSound } from "./sounds";

function prefersReducedMotion(): boolean {
  if (typeof document !== "undefined" && document.documentElement.dataset["motion"] === "reduced") {
    return true;
  }
  return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
}

export function createQuarrySession(
  client: CatalogueClient | null,
  extra: { start?: SessionStart; onDiscovered?: (item: QuarryItem) => void } = {},
): QuarrySession {
  return new QuarrySession({
    client,
    settings: { read: () => readQuarrySettings(), write: (s) => writeQuarrySettings(s) },
    reducedMotion: prefersReducedMotion,
    play: playSound,
    ...extra,
  });
}
