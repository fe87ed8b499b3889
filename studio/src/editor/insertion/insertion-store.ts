// Which insertion dialog a document's tab shows, if any. A command opens it for one editor by
// that editor's buffer id; the tab draws it and closes it again.

import type { Extension } from "@codemirror/state";
import { ViewPlugin } from "@codemirror/view";
import { Observable } from "../../shell/observable";
import type { InsertionKind } from "./insertion-text";

export class InsertionDialogStore extends Observable<InsertionKind | null> {
  constructor() {
    super(null);
  }

  openInsertionDialog(kind: InsertionKind): void {
    this.set(kind);
  }

  close(): void {
    this.set(null);
  }
}

const stores = new Map<string, InsertionDialogStore>();

/** The dialog store of one buffer; the same store for the same id while its editor lives. */
export function insertionDialogFor(documentId: string): InsertionDialogStore {
  let store = stores.get(documentId);
  if (store === undefined) {
    store = new InsertionDialogStore();
    stores.set(documentId, store);
  }
  return store;
}

/** The surface feature: when the editor goes away, so does its dialog. */
export function insertionDialogLifetime(documentId: string): Extension {
  return ViewPlugin.define(() => ({
    destroy() {
      stores.get(documentId)?.close();
      stores.delete(documentId);
    },
  }));
}
