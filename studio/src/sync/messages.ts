// Texts of sync in the Studio: the Settings section, the footer, the list of what needs the
// writer and the History entries, kept in one place so code and tests share them.

function plural(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

export const syncStatusTexts = {
  synced: (when: string) => `Synced ${when}`,
  notYetSynced: "Not synced yet",
  syncing: "Syncing…",
  syncingCount: (done: number, total: number) => `Syncing ${done} of ${total}…`,
  offline: (retry: string) => `Offline — trying again ${retry}`,
  offlineNoRetry: "Offline — TAVO will try again",
  retryNow: "now",
  retryInSeconds: "in less than a minute",
  retryInMinutes: (n: number) => `in ${plural(n, "minute", "minutes")}`,
  paused: "Paused",
  stopped: "Sync is off",
  attention: (n: number) =>
    n === 1 ? "1 item needs your attention" : `${n} items need your attention`,
  progressLabel: "Sync progress",
  footerLabel: (text: string) => `Sync: ${text}`,
  menu: "Sync menu",
} as const;

export const syncCommandTexts = {
  syncNow: "Sync now",
  syncNowDescription: "Sync the open Vault with its server now",
  pause: "Pause",
  pauseDescription: "Pause sync until you resume it",
  resume: "Resume",
  resumeDescription: "Resume sync of the open Vault",
  showList: "Show what needs you",
  settings: "Sync settings…",
  notSetUp: "Sync is not set up for this Vault",
  notRunning: "Sync is off for this Vault",
  alreadyPaused: "Sync is already paused",
  notPaused: "Sync is not paused",
} as const;

export const syncSettingsTexts = {
  noVault: "Open a Vault to set up sync for it.",
  unavailable: "Sync is not available outside the TAVO desktop program.",
  loading: "Reading the sync settings…",
  intro:
    "Sync keeps this Vault in a folder on a WebDAV server. Nothing is sent until you start syncing.",
  serverAddress: "Server address",
  serverAddressDetail:
    "The WebDAV address, for example https://cloud.example.org/remote.php/dav/files/me",
  userName: "User name",
  password: "Password or app token",
  passwordDetail: "Kept in the desktop's keyring.",
  passwordKeptKeyring: "A password is kept in the keyring. Leave this empty to keep it.",
  passwordKeptSession: "A password is kept for this run only. Leave this empty to keep it.",
  remoteFolder: "Folder on the server",
  browse: "Browse…",
  deviceName: "This computer's name",
  deviceNameDetail: "Shown in the names of conflict copies made here.",
  interval: "Sync every",
  intervalChoice: (minutes: number) =>
    minutes < 60 ? plural(minutes, "minute", "minutes") : plural(minutes / 60, "hour", "hours"),
  test: "Test connection",
  testing: "Testing…",
  createFolder: "Create this folder",
  start: "Start syncing",
  starting: "Starting…",
  save: "Save changes",
  saved: "The sync settings are saved.",
  stop: "Stop syncing",
  stopped:
    "Sync is stopped. Every file stays where it is on both sides, and starting again resumes where it left off.",
  forget: "Forget this server",
  forgotten:
    "TAVO forgot this server and its sync state. The next start is a first sync, which merges and deletes nothing.",
  keepForSession: "Keep it for this run only",
  running: "Sync is on for this Vault.",
  pausedNote: "Sync is on for this Vault and paused.",
  firstSync: "The first sync merges both sides and deletes nothing.",
  missingAddress: "Enter the server address.",
  missingUser: "Enter the user name.",
  missingPassword: "Enter the password or app token.",
  missingFolder: "Choose the folder on the server.",
  missingDevice: "Enter a name for this computer.",
  failed: "Sync could not do that. Nothing was changed.",
} as const;

export const folderBrowserTexts = {
  label: "Folders on the server",
  up: "Up one level",
  open: (name: string) => `Open ${name}`,
  choose: "Use this folder",
  cancel: "Cancel",
  newFolder: "New folder",
  newFolderName: "Name of the new folder",
  create: "Create",
  empty: "This folder has no sub-folders.",
  loading: "Reading the folders…",
  badName: "A folder name cannot be empty or contain a slash.",
} as const;

export const attentionTexts = {
  title: "Sync",
  label: "Sync: what needs you",
  nothing: "Nothing needs your attention.",
  notSetUp: "Sync is not set up for this Vault.",
  openSettings: "Set up sync…",
  noVault: "Open a Vault to see its sync.",
  conflict: (path: string) => `Two versions of ${path} were kept`,
  copyLine: (copyPath: string) => `The other version is in ${copyPath}.`,
  compare: "Compare",
  deletions: "Deletions held back",
  restore: "Restore them on the server",
  deleteHere: "Delete them here too",
  failure: "Sync stopped",
  tryAgain: "Try again",
  createFolder: "Create the folder",
  reviewMine: "Conflict copy",
  reviewDisk: "The file",
  unsavedEdits:
    "This document has edits that are not saved yet. Let them save, or settle them first, then finish the review.",
  fileChanged:
    "The file changed while you were comparing. Compare again before finishing the review.",
  notShown: "Open the document's tab to finish its review.",
  saveFailed: "The reviewed text could not be saved. The conflict copy has been kept.",
  trashFailed: "The reviewed text is saved, but the conflict copy could not be moved to the Trash.",
  copyUnreadable: "The conflict copy could not be read.",
} as const;

export const syncHistoryTexts = {
  title: "Sync",
  label: "What sync did",
  empty: "Sync has not changed anything in this Vault yet.",
  failed: "What sync did could not be read.",
  actions: {
    uploaded: "Uploaded",
    downloaded: "Downloaded",
    merged: "Merged",
    conflict: "Conflict kept",
    restored: "Restored",
    deleted: "Deleted",
    moved: "Moved",
  },
} as const;

export const syncRailTexts = {
  label: (count: number) =>
    count === 0 ? "Sync" : `Sync — ${syncStatusTexts.attention(count).toLowerCase()}`,
} as const;
