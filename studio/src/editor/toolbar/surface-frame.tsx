// What surrounds a document's writing surface: the editor toolbar above it, and over it the
// find dialog and the selection toolbar. The editor itself is the child.

import type { ReactNode } from "react";
import { useHandover, useShell } from "../../shell/providers";
import { useStore } from "../../shell/use-store";
import { usePublishedCaretSettings } from "../caret/use-caret-settings";
import type { EditorBuffer } from "../editor-buffer";
import { FindDialog } from "../find/find-dialog";
import { SelectionToolbar } from "../selection-toolbar/selection-toolbar";
import { EditorToolbar } from "./editor-toolbar";

/** The document a selection handed to Wisp comes from. */
export interface HandoverDocument {
  readonly title: string;
  readonly locator?: string;
}

export function SurfaceFrame({
  buffer,
  handoverFrom,
  children,
}: {
  buffer: EditorBuffer;
  /** Present where the selection may be handed to Wisp; Ask then attaches it. */
  handoverFrom?: HandoverDocument;
  children: ReactNode;
}) {
  usePublishedCaretSettings();
  const shell = useShell();
  const handover = useHandover();
  const totalFocus = useStore(shell).state.focusMode === "total";
  // Ask opens Wisp beside the document; a selection without Private text goes along as a source.
  const openAssistance = () => {
    const selection = handoverFrom === undefined ? null : buffer.surface.selectionSnapshot();
    if (selection !== null && handoverFrom !== undefined) {
      const { text, documentId, revision, from, to, fromLine, toLine } = selection;
      handover.offer({
        text,
        ...(handoverFrom.locator !== undefined ? { sourceLocator: handoverFrom.locator } : {}),
        origin: {
          documentName: handoverFrom.title,
          documentId,
          revision,
          from,
          to,
          fromLine,
          toLine,
        },
        stillShareable: () => buffer.surface.excerptShareable(text, from),
      });
    }
    shell.setRightPanelFeature("wisp");
    shell.setRightPanelOpen(true);
  };
  return (
    <div className="surface-frame">
      <EditorToolbar
        buffer={buffer}
        totalFocus={totalFocus}
        onToggleTotalFocus={() => shell.toggleTotalFocus()}
      />
      <div className="surface-frame__body">
        {children}
        <FindDialog documentId={buffer.id} />
        <SelectionToolbar
          documentId={buffer.id}
          handsOver={handoverFrom !== undefined}
          onAsk={openAssistance}
        />
      </div>
    </div>
  );
}
