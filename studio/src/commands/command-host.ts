// What the commands can reach beyond the text: the Studio around the editor (the right panel,
// the focus layout, the assistants) and the editor's own dialogs (find, insertion). A piece that
// is absent makes its commands report a missing capability instead of failing when run.

import { Facet } from "@codemirror/state";
import type { EditorState } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import { Observable } from "../shell/observable";

export type InsertionKind = "image" | "file";

export interface CommandHost {
  /** Shows the Advanced Toolbar in the right panel. */
  readonly openAdvancedToolbar?: () => void;
  /** The layout that hides the Studio around the document. */
  readonly focusLayout?: { readonly isTotalFocus: () => boolean; readonly toggle: () => void };
  readonly openWisp?: () => void;
  readonly openQuarry?: () => void;
  readonly openFind?: (view: EditorView) => void;
  readonly openInsertion?: (view: EditorView, kind: InsertionKind) => void;
}

/** The Studio's part of the host, registered once by the shell for the whole window. */
export class WindowCommandHost extends Observable<CommandHost> {
  constructor() {
    super({});
  }

  /** Adds capabilities; the returned function takes exactly these away again. */
  provide(capabilities: CommandHost): () => void {
    this.set({ ...this.getSnapshot(), ...capabilities });
    return () => {
      const now: Record<string, unknown> = { ...this.getSnapshot() };
      for (const [key, value] of Object.entries(capabilities)) {
        if (now[key] === value) delete now[key];
      }
      this.set(now as CommandHost);
    };
  }
}

export const windowCommandHost = new WindowCommandHost();

/** The editor's part of the host: dialogs that live with one document's surface. */
export const editorCommandHost = Facet.define<CommandHost, CommandHost>({
  combine: (values) => Object.assign({}, ...values) as CommandHost,
});

/** Everything a command in `state` can reach right now. */
export function hostFor(state: EditorState, window: CommandHost = windowCommandHost.getSnapshot()) {
  return { ...window, ...state.facet(editorCommandHost) } satisfies CommandHost;
}
