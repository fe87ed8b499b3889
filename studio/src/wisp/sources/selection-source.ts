// A selection handed from the editor to Wisp ("Ask Wisp"): a fixed excerpt of one document at
// one revision. A selection that touches Private writing is never handed over.

import { excerptName } from "../messages";
import type { Evidence, WispSource } from "./source";
import { containsPrivateText } from "./source-registry";

export interface SelectedText {
  readonly vaultId: string | null;
  /** The document's name as the writer sees it. */
  readonly documentName: string;
  readonly documentId: string;
  /** The revision of the document the selection was made in. */
  readonly revision: string | number;
  readonly from: number;
  readonly to: number;
  /** 1-based lines of the selection's start and end. */
  readonly fromLine: number;
  readonly toLine: number;
  readonly text: string;
  /** The selection shares text with a Private region, or the document is Private. */
  readonly touchesPrivate: boolean;
  /** Asked when the text is read for a question: false once it may no longer leave. */
  readonly stillShareable?: () => boolean;
}

let excerpts = 0;

/** The excerpt as a source, or null when the selection may not leave the document. */
export function selectionSource(selection: SelectedText): WispSource | null {
  if (selection.touchesPrivate || containsPrivateText(selection.text)) return null;
  excerpts += 1;
  const sourceId = `excerpt-${excerpts}`;
  const name = excerptName(selection.documentName, selection.fromLine, selection.toLine);
  const { documentId, revision, from, to, text } = selection;
  const evidence: Evidence = {
    sourceId,
    name,
    revision: `sel-${documentId}-${revision}-${from}-${to}`,
    text,
    permitted: () => true,
  };
  return {
    sourceId,
    name,
    vaultId: selection.vaultId,
    attest: () => Promise.resolve(true),
    // The writer may have made the text Private since handing it over: asked again at sending.
    read: () => {
      let shareable = false;
      try {
        shareable = selection.stillShareable?.() ?? true;
      } catch {
        shareable = false;
      }
      return Promise.resolve(shareable ? { status: "evidence", evidence } : { status: "private" });
    },
  };
}
