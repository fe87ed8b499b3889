// The caret of the writing surface: solid while the writer types or moves, blinking gently once
// they pause (unless blinking is off or motion is reduced), Alt+click for another caret, and
// typewriter scrolling when the writer asked for it.
//
// The blink itself is the drawn cursor layer's CSS animation; this plugin only switches it off
// while the writer is active by a class on the scroller, so a keystroke costs a timestamp.

import { EditorState, type Extension } from "@codemirror/state";
import {
  drawSelection,
  EditorView,
  ViewPlugin,
  type PluginValue,
  type ViewUpdate,
} from "@codemirror/view";
import { isEditableView, viewModeField, type ViewMode } from "../surface/view-mode";
import { caretSettings } from "./caret-settings";
import { IdleTimer, windowClock } from "./idle-timer";
import { requestTypewriterScroll } from "./typewriter";

/** The caret counts as idle this long after the last change, caret move or focus change. */
export const caretIdleDelay = 550;
/** One blink: visible for the first half, hidden for the second. */
export const caretBlinkPeriod = 1050;

export const caretClasses = {
  idle: "cm-caret-idle",
  steady: "cm-caret-steady",
  typewriter: "cm-typewriter",
} as const;

function viewMode(state: EditorState): ViewMode {
  return state.field(viewModeField, false) ?? "continuous";
}

class CaretPlugin implements PluginValue {
  private readonly timer: IdleTimer;
  private readonly stopSettings: () => void;
  private typewriter = false;

  constructor(private readonly view: EditorView) {
    this.timer = new IdleTimer(windowClock, caretIdleDelay, (idle) =>
      view.scrollDOM.classList.toggle(caretClasses.idle, idle),
    );
    this.applySettings();
    this.stopSettings = caretSettings.subscribe(() => this.applySettings());
    this.timer.activity();
  }

  update(update: ViewUpdate): void {
    if (update.docChanged || update.selectionSet || update.focusChanged) this.timer.activity();
    if (viewMode(update.startState) !== viewMode(update.state)) this.applySettings();
    if (this.typewriter && (update.docChanged || update.selectionSet) && !update.view.composing)
      requestTypewriterScroll(update.view);
  }

  destroy(): void {
    this.timer.dispose();
    this.stopSettings();
  }

  private applySettings(): void {
    const settings = caretSettings.get();
    const mode = viewMode(this.view.state);
    // Reading view has no writing caret to follow.
    this.typewriter = settings.typewriterScroll && isEditableView(mode);
    const classes = this.view.scrollDOM.classList;
    classes.toggle(caretClasses.steady, !settings.blink);
    // Room below the last line, so the line being written can reach the middle of the view at
    // the end of the document too. Page view lays out its own pages and gets none.
    classes.toggle(caretClasses.typewriter, this.typewriter && mode !== "page");
  }
}

const caretTheme = EditorView.baseTheme({
  [`.cm-scroller:not(.${caretClasses.idle}) > .cm-cursorLayer, .cm-scroller.${caretClasses.steady} > .cm-cursorLayer`]:
    { animationName: "none !important" },
  [`.cm-scroller.${caretClasses.typewriter} > .cm-content`]: { paddingBottom: "50vh" },
});

export function caretFeature(): Extension {
  return [
    drawSelection({ cursorBlinkRate: caretBlinkPeriod }),
    EditorState.allowMultipleSelections.of(true),
    EditorView.clickAddsSelectionRange.of((event) => event.altKey),
    ViewPlugin.define((view) => new CaretPlugin(view)),
    caretTheme,
  ];
}
