// The shapes the editing session speaks in: what a save answers, the controller's status as the
// interface reads it, and the timings of autosave, drafts and retries.

import type { PersistenceSnapshot } from "../editor/editor-buffer";

export type { PersistenceSnapshot };

export const failureReasons = [
  "permission-denied",
  "disk-full",
  "not-found",
  "locked",
  "unavailable",
  "unknown",
] as const;
export type FailureReason = (typeof failureReasons)[number];

export type SaveOutcome =
  | { readonly kind: "saved"; readonly digest: string }
  | { readonly kind: "conflict"; readonly storedDigest: string }
  | { readonly kind: "failed"; readonly reason: FailureReason };

/** A document as the reader hands it over. `documentId` is "" when the file has no identity. */
export interface OpenedDocument {
  readonly text: string;
  readonly digest: string;
  readonly documentId: string;
}

export type Protection = "saved" | "recovery-only" | "unprotected";

export type ControllerState = "clean" | "dirty" | "saving" | "save-error" | "conflict" | "detached";

export interface ControllerStatus {
  readonly protection: Protection;
  readonly state: ControllerState;
  readonly isDirty: boolean;
  readonly hasError: boolean;
  readonly failure: FailureReason | null;
  readonly conflictDigest: string | null;
  readonly baseDigest: string;
  readonly retries: number;
  readonly lastSavedAt: number | null;
  readonly checkpointed: boolean;
  readonly reloadRequired: boolean;
}

export interface Timing {
  readonly saveDebounce: number;
  readonly saveMaxWait: number;
  readonly draftDebounce: number;
  readonly draftMaxWait: number;
  readonly retryBase: number;
  readonly retryMax: number;
  readonly retryLimit: number;
  /** How long protecting the latest text may take before the answer is given as it stands. */
  readonly protectLimit: number;
}

export const defaultTiming: Timing = {
  saveDebounce: 1500,
  saveMaxWait: 8000,
  draftDebounce: 500,
  draftMaxWait: 2000,
  retryBase: 500,
  retryMax: 30000,
  retryLimit: 4,
  protectLimit: 2000,
};

/** Time and timers, replaceable so tests run on a clock they control. */
export interface Scheduler {
  now(): number;
  setTimer(callback: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
}

export const windowScheduler: Scheduler = {
  now: () => Date.now(),
  setTimer: (callback, ms) => setTimeout(callback, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/** A recovery draft as the session writes it. `baseDigest` is "" when the text had no base. */
export interface DraftWrite {
  readonly locator: string;
  readonly documentId: string;
  readonly baseDigest: string;
  readonly text: string;
}
