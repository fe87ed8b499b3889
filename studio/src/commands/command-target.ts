// The document editor the panels outside the editor act on: the one the writer last worked in.
// Panels re-evaluate their commands when it changes; bursts of typing are gathered into one
// notice so a panel never re-evaluates on every keystroke.

import { ViewPlugin, type EditorView, type ViewUpdate } from "@codemirror/view";
import { Observable } from "../shell/observable";
import { viewModeField } from "../editor/surface/view-mode";

/** How long the target waits after a change before telling the panels. */
const settleMs = 120;

export interface TargetSnapshot {
  readonly view: EditorView | null;
  /** Rises whenever what the target's commands would say may have changed. */
  readonly version: number;
}

export class CommandTarget extends Observable<TargetSnapshot> {
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor() {
    super({ view: null, version: 0 });
  }

  get view(): EditorView | null {
    return this.getSnapshot().view;
  }

  focus(view: EditorView): void {
    if (this.view === view) return;
    this.now(view);
  }

  release(view: EditorView): void {
    if (this.view === view) this.now(null);
  }

  /** The target changed in a way the panels should see, but not this instant. */
  changed(view: EditorView): void {
    if (this.view !== view || this.timer !== null) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      this.now(this.view);
    }, settleMs);
  }

  private now(view: EditorView | null): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.set({ view, version: this.getSnapshot().version + 1 });
  }
}

export const commandTarget = new CommandTarget();

/** Makes each document editor the target when it is created or focused. */
export const trackCommandTarget = ViewPlugin.fromClass(
  class {
    constructor(private readonly view: EditorView) {
      if (commandTarget.view === null) commandTarget.focus(view);
    }

    update(update: ViewUpdate): void {
      if (update.focusChanged && update.view.hasFocus) commandTarget.focus(update.view);
      else if (
        update.docChanged ||
        update.selectionSet ||
        update.state.field(viewModeField, false) !==
          update.startState.field(viewModeField, false) ||
        update.state.readOnly !== update.startState.readOnly
      ) {
        commandTarget.changed(update.view);
      }
    }

    destroy(): void {
      commandTarget.release(this.view);
    }
  },
);
