// What a Quarry session shows: the catalogue's state, the spin's landing, the stage, the
// material and the subjects, and the states a loading failure leaves the surface in.

import type { CatalogueFailure, Scope } from "./catalogue-client";
import type { TimerSnapshot } from "./countdown";
import { quarryTexts } from "./messages";
import type { CatalogueCounts, ItemMaterial, QuarryItem, Subject } from "./records";
import type { SessionMode } from "./settings";

export type CatalogueState =
  | { readonly phase: "loading" }
  | { readonly phase: "ready"; readonly counts: CatalogueCounts }
  | { readonly phase: "unavailable"; readonly title: string; readonly message: string };

export type Landing =
  | { readonly kind: "discovered" }
  | { readonly kind: "only" }
  | { readonly kind: "none" }
  | { readonly kind: "error"; readonly message: string };

export type Stage = "revealed" | "researching" | "ready" | "speaking" | "completed";

export type MaterialState =
  | { readonly phase: "idle" }
  | { readonly phase: "loading" }
  | { readonly phase: "loaded"; readonly material: ItemMaterial }
  | { readonly phase: "failed" };

export type Entrance = "surprise" | "subject";

export type SubjectsState =
  | { readonly phase: "idle" | "loading" }
  | { readonly phase: "loaded"; readonly subjects: readonly Subject[] }
  | { readonly phase: "failed"; readonly message: string };

export interface QuarrySnapshot {
  readonly catalogue: CatalogueState;
  readonly item: QuarryItem | null;
  /** Whether the shown item came from a spin (a drawn item is shown but not discovered). */
  readonly discovered: boolean;
  readonly discoveredCount: number;
  readonly spinning: boolean;
  readonly shuffleTitle: string | null;
  readonly landing: Landing | null;
  readonly mode: SessionMode;
  readonly minutes: Readonly<Record<SessionMode, number>>;
  /** The mode whose duration was just stored as its default. */
  readonly savedFor: SessionMode | null;
  readonly stage: Stage;
  readonly timer: TimerSnapshot;
  readonly material: MaterialState;
  readonly muted: boolean;
  readonly entrance: Entrance;
  readonly scope: Scope;
  readonly subjects: SubjectsState;
}

/** What a session is started from: a block's saved state, or nothing for the tab. */
export interface SessionStart {
  readonly item?: QuarryItem | null;
  readonly mode?: SessionMode;
  readonly minutes?: number;
  readonly entrance?: Entrance;
}

export const allOfTheCatalogue: Scope = { subject: null, submenu: null };

export function unavailableFor(failure: CatalogueFailure): CatalogueState {
  return {
    phase: "unavailable",
    title:
      failure.kind === "unavailable" ? quarryTexts.unpublishedTitle : quarryTexts.unavailableTitle,
    message:
      failure.status !== undefined && failure.status >= 500
        ? failure.message
        : quarryTexts.liveCatalogue,
  };
}

export const noCatalogue: CatalogueState = {
  phase: "unavailable",
  title: quarryTexts.unavailableTitle,
  message: quarryTexts.liveCatalogue,
};
