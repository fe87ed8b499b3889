// What surrounds a document's writing surface: the editor toolbar above it, and over it the
// find dialog and the selection toolbar. The editor itself is the child.

import type { ReactNode } from "react";
import { useShell } from "../../shell/providers";
import { useStore } from "../../shell/use-store";
import { usePublishedCaretSettings } from "../caret/use-caret-settings";
import type { EditorBuffer } from "../editor-buffer";
import { FindDialog } from "../find/find-dialog";
import { SelectionToolbar } from "../selection-toolbar/selection-toolbar";
import { EditorToolbar } from "./editor-toolbar";

export function SurfaceFrame({ buffer, children }: { buffer: EditorBuffer; children: ReactNode }) {
  usePublishedCaretSettings();
  const shell = useShell();
  const totalFocus = useStore(shell).state.focusMode === "total";
  // Wisp takes no hand-over of text in this build: Ask only opens it beside the document.
  const openAssistance = () => {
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
        <SelectionToolbar documentId={buffer.id} onAsk={openAssistance} />
      </div>
    </div>
  );
}
