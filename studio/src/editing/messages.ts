// Texts of the editing sessions, the recovery check and the close notices, kept in one place so
// code and tests share them.

import type { RecoveryOutcome } from "../vault/wire";
import type { FailureReason } from "./save-types";

export const failureSentences: Record<FailureReason, string> = {
  "permission-denied": "TAVO is not allowed to write this document.",
  "disk-full": "There is no room left on the disk to save this document.",
  "not-found": "This document is no longer where TAVO saved it.",
  locked: "Another TAVO window is using this Vault.",
  unavailable: "This Vault is not available right now.",
  unknown: "This document could not be saved.",
};

export const statusTexts = {
  reloadErrorSuffix: " Your version is still here and has not been changed.",
  tryAgain: "Try again",
  changedOutside: "This document changed outside TAVO.",
  reload: "Reload",
  conflict:
    "This document changed outside TAVO while you were editing it. Saving is paused. The disk version and your live writing remain separate.",
  keepMine: "Keep my version",
  useDisk: "Use the version on disk",
  detached:
    "This document is no longer in the Vault. Your text is still here and TAVO will not recreate the file automatically.",
  saveErrorSuffix: " Your work is still here and TAVO keeps trying.",
  recoveryOnly: "Not saved to Vault yet · Recovery copy protected",
  unprotected: "Action needed · Changes are not protected",
} as const;

export const tabTexts = {
  opening: "Opening…",
  openFailed: "The document could not be opened.",
  movedReadFailed: "The moved document could not be read.",
  rereadFailed: "The document could not be re-read.",
  changedWhileLoading:
    "The document changed while the disk version was loading. Review it again before replacing your writing.",
  inMemory:
    "This draft is only in memory. TAVO keeps it while the Studio is open, but it needs a Vault before it can be stored — open or create one to keep it.",
  lastEdited: (time: string) => `Last edited ${time}`,
  unsavedChanges: "Unsaved changes",
  noEdits: "No edits this session",
  statusLabel: "Document save status",
} as const;

export const footerTexts = {
  edited: "Edited",
  unchanged: "No changes",
  words: (n: number) => `${n} ${n === 1 ? "word" : "words"}`,
  tables: (n: number) => `${n} ${n === 1 ? "table" : "tables"}`,
  links: (n: number) => `${n} ${n === 1 ? "link" : "links"}`,
  highlightingPaused:
    "Highlighting paused — one block is too large to parse. Editing is unaffected.",
  label: "Document counts",
} as const;

export const draftRefusals = {
  otherVault: (locator: string, vaultId: string) =>
    `document ${locator} does not belong to the open Vault ${vaultId}`,
  noVault: "no Vault is open, so there is nowhere to checkpoint",
} as const;

export type DraftVerdict = "already-on-disk" | "newer-than-disk" | "diverged" | "detached";

export const draftVerdictSentences: Record<DraftVerdict, string> = {
  "already-on-disk": "This checkpoint matches the saved document.",
  "newer-than-disk": "Unsaved changes were found. The document on disk has not changed since.",
  diverged:
    "Unsaved changes were found, and the document also changed outside TAVO. Both versions are kept.",
  detached: "Unsaved changes were found, but the document is no longer there.",
};

export const findingSentences: Record<RecoveryOutcome, string> = {
  "already-committed": "An interrupted save had already completed.",
  "completed-before-crash": "An interrupted save had completed before TAVO stopped.",
  "never-replaced": "An interrupted save never started writing. The document is unchanged.",
  "diverged-requires-choice":
    "A save was interrupted and the document also changed outside TAVO. Both versions are kept.",
  detached: "A save was interrupted and the document is no longer there.",
};

export const recoveryPanelTexts = {
  title: "TAVO found unfinished work",
  intro: "Nothing has been changed. Choose what happens to each item.",
  restore: "Restore",
  openSaved: "Open saved version",
  discard: "Discard",
  failedSuffix:
    " TAVO does not know whether there is unsaved work here. Your documents are untouched either way.",
  checkAgain: "Check again",
  checking: "Checking for unsaved work…",
  dismiss: "Dismiss",
  discardFailed: "This recovery copy could not be discarded. It is still kept.",
  previousUnreadable:
    "The version kept from before the interrupted save could not be read. Nothing has been changed.",
  attention: (n: number) => `${n} ${n === 1 ? "item needs" : "items need"} your attention.`,
} as const;

export const closeNoticeTexts = {
  recoveryOnlyTitle: "Not saved to Vault yet · Recovery copy protected",
  recoveryOnlyBody:
    "Your latest writing has a recovery copy, but the Vault file is not current. You can keep editing, retry saving, or deliberately close with the recovery copy.",
  unprotectedTitle: "Action needed · Changes are not protected",
  unprotectedBody:
    "Your latest writing is still in this Editor. Leaving now would lose changes that could not be saved locally. Keep the Editor open while you restore protection.",
  keepEditing: "Keep editing",
  retry: "Retry protection",
  protecting: "Protecting…",
  copy: "Copy current text",
  copied: "Current text copied. This does not save it to the Vault.",
  copyFailed:
    "Text could not be copied. Keep editing and try again when the clipboard is available.",
  closeWithRecovery: "Close with recovery copy",
} as const;

/** How the texts of several editors are joined when all of them are copied at once. */
export const joinedTextSeparator = "\n\n---\n\n";
