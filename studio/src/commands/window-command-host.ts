// The capabilities the commands can reach beyond the text, and the Studio's part of them,
// registered once by the shell for the whole window. Kept apart from the editor's part so the
// shell can offer its capabilities without loading the editor engine.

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
  /** Sync of the open Vault. */
  readonly sync?: SyncCommandHost;
}

export type SyncCommandState = "unset" | "off" | "running" | "paused";

export interface SyncCommandHost {
  readonly state: SyncCommandState;
  readonly now: () => void;
  readonly pause: () => void;
  readonly resume: () => void;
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
