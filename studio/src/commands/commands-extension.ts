// What the commands add to every document editor: the shortcuts, the two typed menus, the
// surface's dialogs the commands open, and the tracking that tells the panels outside the
// editor which document they act on.

import type { Extension } from "@codemirror/state";
import { trackCommandTarget } from "./command-target";
import { typedMenus } from "./menu-tooltips";
import { commandShortcuts } from "./shortcuts";
import { surfaceDialogs } from "./surface-dialogs";

/** `documentId` is the buffer's own id, which names its dialogs; without it none are reached. */
export function editorCommandsExtension(documentId?: string): Extension {
  return [
    commandShortcuts(),
    typedMenus(),
    trackCommandTarget,
    documentId === undefined ? [] : surfaceDialogs(documentId),
  ];
}
