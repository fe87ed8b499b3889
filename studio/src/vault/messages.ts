// Texts of the Vault client, kept in one place so code and tests share them.

import type { VaultErrorCode } from "./errors";

export const openStepTexts = {
  opening: "Opening the Vault…",
  recovering: "Checking for unsaved work…",
} as const;

export const pickerFailure = "The folder picker could not be opened. Please try again.";
export const exportPickerFailure = "The folder picker could not be opened.";
export const recoveryCheckFailure = "TAVO could not check this Vault for unsaved work.";

export const openFailureMessages: Partial<Record<VaultErrorCode, string>> = {
  already_exists: "This folder overlaps another Vault. Choose another folder.",
  identity_collision:
    "This Vault is already open at another location. Disconnect it before opening this location.",
  vault_locked: "This Vault is in use. Close it in the other TAVO window, then try again.",
  vault_unavailable:
    "This folder is not a usable TAVO Vault. Choose another folder, or use Create new Vault for an ordinary folder.",
};
export const openFailureOtherCode =
  "This Vault could not be opened. Check that its folder is available and accessible, then try again.";
export const openFailureNotVaultError =
  "This Vault could not be opened. Check that its folder is available, or choose another folder.";

export const failureNoticeTexts = {
  overlaps: (name: string) => `This folder overlaps ‘${name}’.`,
  overlapsDetail: "Disconnect that Vault before changing its boundary.",
  openInstead: (name: string) => `Open ${name} instead`,
  adoptTitle: "Use this folder as a Vault",
  adopt: "Open it as a TAVO Vault",
  couldNotOpen: "This Vault could not open",
  unchanged: "Your files and writing are unchanged.",
  chooseAnother: "Choose another folder",
  keep: "Keep this Vault",
} as const;

export const chooserTexts = {
  label: "Vault chooser",
  knownVaults: "Known Vaults",
  openAnother: "Open another Vault…",
  create: "Create new Vault…",
  disconnect: "Disconnect",
  remove: "Remove from list",
  retire: "Stop using as a Vault",
  disconnectFirst: "Disconnect first",
  noVault: "No Vault open",
  openVault: "Open a Vault",
  switchTo: (name: string) => `Switch to ${name}`,
  actionsFor: (name: string) => `Actions for ${name}`,
  unavailable: "Vaults open only inside the TAVO desktop program.",
} as const;

export const retireFailure =
  "This Vault could not be removed. Disconnect it in every TAVO window and check folder access, then try again.";

export const scanTexts = {
  failed: "This Vault could not be read.",
  truncatedLibrary:
    "This Vault is large, so only the first part of it was read. Folders and files below that point are not listed yet.",
  truncatedPanel: "Only the first part of this Vault was read.",
  readAgain: "Read the Vault again",
} as const;

export const entryTexts = {
  noVault: "No Vault is open.",
  changeFailed: "That change could not be made in this Vault.",
  createFailed: "This item could not be created.",
  noUntitledName: "No unused Untitled name was available in this folder.",
  nameTaken: (name: string) => `‘${name}’ is already taken in this folder. Choose another name.`,
  openFailed: "No app could open this file. Choose a compatible app on your computer.",
} as const;

export const consentTitles = {
  openVault: "Open Vault",
  closeVault: "Close Vault",
  rename: "Rename document",
  move: "Move document",
  trash: "Move to Trash",
  restore: "Restore recovery copy",
} as const;

export const exportTexts = {
  portable: "Export a copy",
  plain: "Export plain files",
  copying: "Copying your Vault…",
  copied: (n: number, destination: string) =>
    `${n} ${n === 1 ? "file" : "files"} copied to ${destination}.`,
  notIncluded: " Not included: ",
  tavoDirectory: "TAVO's own records",
  link: (path: string) => `${path} (a link)`,
  failed: "This Vault could not be exported.",
} as const;
