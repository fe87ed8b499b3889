// The window's side of a conflict copy's review: the file's tab, the review store, the session
// registry's reader and the change events, and the save that goes through the tab's own session
// so the writer's open document and the file never disagree.

import type { EditingSurface } from "../editing/editing-services";
import type { VaultChangeEvents } from "../vault/change-events";
import { attentionTexts } from "./messages";
import type { CopyReviewHost } from "./copy-review";

export interface ReviewHostParts {
  readonly surface: EditingSurface;
  readonly changes: VaultChangeEvents;
  trash(path: string): Promise<boolean>;
  report(message: string): void;
  refresh(): void;
}

export function editingReviewHost(parts: ReviewHostParts): CopyReviewHost {
  const { surface, changes } = parts;
  return {
    openDocument: (locator) => surface.documents.openSaved(locator),
    openReview: (source) => void surface.reviews.open(source),
    readFile: async (locator) => {
      const document = await surface.registry.read(locator);
      return { text: document.text, digest: document.digest };
    },
    watch: (locator, onChange) => changes.subscribe(locator, () => onChange()),
    saveReviewed: async (locator, text, diskDigest) => {
      // The review is drawn in the file's tab, so finishing happens from the active tab.
      const model = surface.documents.activeModel();
      const controller = surface.registry.get(locator);
      const basis = model?.locator === locator ? model.reviewBasis() : null;
      if (model === undefined || controller === undefined || basis === null)
        return attentionTexts.notShown;
      const status = controller.status();
      // Writing the reviewed text would replace edits the file has not seen yet.
      if (status.state !== "clean" || status.isDirty) return attentionTexts.unsavedEdits;
      if (status.baseDigest !== diskDigest) return attentionTexts.fileChanged;
      if (!(await model.finishReview(text, diskDigest, basis))) return attentionTexts.fileChanged;
      const after = await controller.flush();
      return after.state === "clean" && !after.isDirty ? null : attentionTexts.saveFailed;
    },
    trash: (path) => parts.trash(path),
    report: (message) => parts.report(message),
    refresh: () => parts.refresh(),
  };
}
