// Texts of the side-by-side review of the writer's version and the file on disk, kept in one
// place so code and tests share them.

export const reviewTexts = {
  /** The action beside "Keep my version" and on recovery items that have two versions. */
  compare: "Compare",
  title: "Compare versions",
  regionLabel: (fileName: string) => `Compare versions of ${fileName}`,
  mineLabel: "Your version",
  recoveryLabel: "Recovery copy",
  diskLabel: "Version on disk",
  loading: "Reading the version on disk…",
  previous: "Previous change",
  next: "Next change",
  takeDisk: "Take the disk lines",
  keepMine: "Keep my lines",
  finish: "Finish review",
  cancel: "Cancel review",
  finishing: "Saving the reviewed version…",
  noChanges: "The two versions are the same.",
  count: (n: number) => `${n} ${n === 1 ? "change" : "changes"}`,
  position: (current: number, total: number) => `Change ${current} of ${total}`,
  taken: "From disk",
  kept: "Yours",
  diskChanged:
    "The file on disk changed again while you were comparing. The disk side now shows the new version; the lines you already took are kept.",
  readFailed: "The version on disk could not be read. Your version has not been changed.",
  changedWhileReviewing:
    "Your version changed while you were comparing. Review it again before saving the result.",
  viewFailed: "The comparison could not be shown. Your version has not been changed.",
  toolbarLabel: "Review controls",
} as const;
