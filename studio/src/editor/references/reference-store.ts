// What the references panel of one open document lists. The surface's checker publishes here;
// the document tab reads it by the buffer's id, so neither needs a handle on the other.

import type { EditorState, TransactionSpec } from "@codemirror/state";
import { Observable } from "../../shell/observable";
import type { ReferenceDiagnostic } from "./reference-scan";

/** The part of a document's editor the surface's panels and dialogs use. */
export interface SurfaceEditor {
  /** The buffer's own id, the same the surface's features are built with. */
  readonly id: string;
  readonly state: EditorState;
  dispatch(spec: TransactionSpec): void;
  focus(): void;
}

export interface ReferenceEntry {
  readonly diagnostic: ReferenceDiagnostic;
  /** 1-based line of the diagnostic when it was found. */
  readonly line: number;
}

function sameEntries(a: readonly ReferenceEntry[], b: readonly ReferenceEntry[]): boolean {
  return (
    a.length === b.length &&
    a.every((entry, index) => {
      const other = b[index];
      return (
        other !== undefined &&
        entry.line === other.line &&
        entry.diagnostic.from === other.diagnostic.from &&
        entry.diagnostic.to === other.diagnostic.to &&
        entry.diagnostic.message === other.diagnostic.message
      );
    })
  );
}

export class ReferenceStore extends Observable<readonly ReferenceEntry[]> {
  constructor() {
    super([]);
  }

  publish(entries: readonly ReferenceEntry[]): void {
    if (sameEntries(entries, this.getSnapshot())) return;
    this.set(entries);
  }
}

const stores = new Map<string, ReferenceStore>();

/** The panel store of one buffer; the same store for the same id until it is released. */
export function referenceStoreFor(documentId: string): ReferenceStore {
  let store = stores.get(documentId);
  if (store === undefined) {
    store = new ReferenceStore();
    stores.set(documentId, store);
  }
  return store;
}

/** The buffer's editor is gone: its panel empties and the store is forgotten. */
export function releaseReferenceStore(documentId: string): void {
  stores.get(documentId)?.publish([]);
  stores.delete(documentId);
}
