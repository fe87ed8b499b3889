// What the commands can reach beyond the text: the Studio around the editor (the right panel,
// the focus layout, the assistants) and the editor's own dialogs (find, insertion). A piece that
// is absent makes its commands report a missing capability instead of failing when run.

import { Facet } from "@codemirror/state";
import type { EditorState } from "@codemirror/state";
import { windowCommandHost, type CommandHost } from "./window-command-host";

export {
  WindowCommandHost,
  windowCommandHost,
  type CommandHost,
  type InsertionKind,
} from "./window-command-host";

/** The editor's part of the host: dialogs that live with one document's surface. */
export const editorCommandHost = Facet.define<CommandHost, CommandHost>({
  combine: (values) => Object.assign({}, ...values) as CommandHost,
});

/** Everything a command in `state` can reach right now. */
export function hostFor(state: EditorState, window: CommandHost = windowCommandHost.getSnapshot()) {
  return { ...window, ...state.facet(editorCommandHost) } satisfies CommandHost;
}
