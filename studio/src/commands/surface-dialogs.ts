// The editor's own dialogs as the commands reach them: find, and the insertion dialog for images
// and files, both belonging to one document's surface.

import type { Extension } from "@codemirror/state";
import { editorCommandHost } from "./command-host";
import { openFindDialog } from "../editor/find/find-state";
import { insertionDialogFor } from "../editor/insertion/insertion-store";

export function surfaceDialogs(documentId: string): Extension {
  return editorCommandHost.of({
    openFind: (view) => {
      openFindDialog(view);
    },
    openInsertion: (_view, kind) => insertionDialogFor(documentId).openInsertionDialog(kind),
  });
}
