// The widgets over recognised blocks: outside the source view each block's range is replaced by
// its drawn widget. The editor compares every replaced range of a decoration set with the last
// one on each update, so only the blocks within a window around what is on screen are replaced;
// the window follows the view as it scrolls, well ahead of the screen's edges. The decorations
// follow the block scan incrementally: a keystroke maps them and replaces only those in the
// region the scan read again; a change of view, of the edit lock, of the host, of a collapsed
// block or of the window draws them anew.

import { StateEffect, StateField, type EditorState, type Range } from "@codemirror/state";
import {
  Decoration,
  EditorView,
  ViewPlugin,
  type DecorationSet,
  type ViewUpdate,
} from "@codemirror/view";
import { blockScanField, type BlockSpan } from "../scan/block-field";
import { blockRendererGeneration, onBlockRendererRegistered } from "../surface/block-kinds";
import { editLockField, writerMayEdit } from "../surface/edit-lock";
import { surfaceHostField } from "../surface/surface-host";
import { drawsWidgets, viewModeField } from "../surface/view-mode";
import { BlockWidget, type WidgetSettings } from "./block-widget";
import { collapsedBlocksField, isCollapsed, toggleCollapsed } from "./collapsed-blocks";
import "./widgets.css";

/** Lines the window reaches beyond the editor's viewport on each side. */
const windowMargin = 250;
/** How close the viewport may come to the window's edge before the window moves. */
const windowSlack = 100;

interface WidgetWindow {
  readonly from: number;
  readonly to: number;
}

/** A block kind registered after the surface was drawn. */
const renderersChanged = StateEffect.define<number>();
/** The view moved: widgets are drawn for this part of the text. */
export const setWidgetWindow = StateEffect.define<WidgetWindow>();

interface WidgetState {
  readonly decorations: DecorationSet;
  readonly generation: number;
  readonly window: WidgetWindow;
}

/** The window around lines [firstLine, lastLine], reaching the margin beyond both. */
function windowAround(state: EditorState, firstLine: number, lastLine: number): WidgetWindow {
  const doc = state.doc;
  return {
    from: doc.line(Math.max(1, firstLine - windowMargin)).from,
    to: doc.line(Math.min(doc.lines, lastLine + windowMargin)).to,
  };
}

function decorationsIn(
  state: EditorState,
  generation: number,
  from: number,
  to: number,
): Range<Decoration>[] {
  const found: Range<Decoration>[] = [];
  if (!drawsWidgets(state.field(viewModeField))) return found;
  const collapsed = state.field(collapsedBlocksField);
  const base = {
    readOnly: !writerMayEdit(state),
    host: state.field(surfaceHostField),
    generation,
  };
  state.field(blockScanField).blocks.between(from, to, (start, end, span: BlockSpan) => {
    if (start < from || end > to) return;
    const settings: WidgetSettings = { ...base, collapsed: isCollapsed(collapsed, start) };
    const block = { kind: span.kind, from: start, to: end, source: span.source, info: span.info };
    found.push(
      Decoration.replace({ widget: new BlockWidget(block, settings), block: true }).range(
        start,
        end,
      ),
    );
  });
  return found;
}

function build(state: EditorState, generation: number, window: WidgetWindow): WidgetState {
  const ranges = decorationsIn(state, generation, window.from, window.to);
  return { decorations: Decoration.set(ranges), generation, window };
}

export const blockWidgetField = StateField.define<WidgetState>({
  // Until a view says where it is, the window is the start of the text, where views open.
  create: (state) => build(state, blockRendererGeneration(), windowAround(state, 1, 1)),
  update(value, tr) {
    let { generation } = value;
    let window: WidgetWindow = tr.docChanged
      ? {
          from: tr.changes.mapPos(value.window.from, -1),
          to: tr.changes.mapPos(value.window.to, 1),
        }
      : value.window;
    let moved = false;
    for (const effect of tr.effects) {
      if (effect.is(renderersChanged)) generation = effect.value;
      if (effect.is(setWidgetWindow)) {
        window = effect.value;
        moved = true;
      }
    }
    const start = tr.startState;
    const state = tr.state;
    const redraw =
      moved ||
      generation !== value.generation ||
      state.field(viewModeField) !== start.field(viewModeField) ||
      state.field(editLockField) !== start.field(editLockField) ||
      state.field(surfaceHostField) !== start.field(surfaceHostField) ||
      tr.effects.some((effect) => effect.is(toggleCollapsed));
    const rescanned = state.field(blockScanField).rescanned;
    if (redraw || rescanned === "all") return build(state, generation, window);
    let decorations = value.decorations.map(tr.changes);
    if (rescanned !== null) {
      const from = Math.max(rescanned.from, window.from);
      const to = Math.min(rescanned.to, window.to);
      decorations = decorations.update({
        filterFrom: rescanned.from,
        filterTo: rescanned.to,
        filter: (start, end) => end < rescanned.from || start > rescanned.to,
        add: from <= to ? decorationsIn(state, generation, from, to) : [],
      });
    }
    if (decorations === value.decorations && window === value.window) return value;
    return { decorations, generation, window };
  },
  provide: (field) => [
    EditorView.decorations.from(field, (value) => value.decorations),
    EditorView.atomicRanges.of((view) => view.state.field(field).decorations),
  ],
});

/** The window the view needs now, or null while the current one still has room. */
function neededWindow(view: EditorView): WidgetWindow | null {
  const doc = view.state.doc;
  const { window } = view.state.field(blockWidgetField);
  const first = doc.lineAt(view.viewport.from).number;
  const last = doc.lineAt(view.viewport.to).number;
  const slackFrom = doc.line(Math.max(1, first - windowSlack)).from;
  const slackTo = doc.line(Math.min(doc.lines, last + windowSlack)).to;
  if (window.from <= slackFrom && window.to >= slackTo) return null;
  return windowAround(view.state, first, last);
}

/**
 * Moves the window when the viewport comes near its edges, and draws the widgets of kinds that
 * register while a document is open. Neither may dispatch inside the update that noticed it, so
 * both wait for the update to finish.
 */
const widgetWatcher = ViewPlugin.define((view) => {
  let live = true;
  let redrawPending = false;
  let movePending = false;
  const later = (action: () => void) =>
    queueMicrotask(() => {
      if (live) action();
    });
  const stop = onBlockRendererRegistered(() => {
    if (redrawPending) return;
    redrawPending = true;
    later(() => {
      redrawPending = false;
      view.dispatch({ effects: renderersChanged.of(blockRendererGeneration()) });
    });
  });
  const follow = () => {
    if (movePending || neededWindow(view) === null) return;
    movePending = true;
    later(() => {
      movePending = false;
      const next = neededWindow(view);
      if (next !== null) view.dispatch({ effects: setWidgetWindow.of(next) });
    });
  };
  follow();
  return {
    update: (update: ViewUpdate) => {
      if (update.viewportChanged || update.docChanged) follow();
    },
    destroy: () => {
      live = false;
      stop();
    },
  };
});

export function blockWidgetExtensions() {
  return [collapsedBlocksField, blockWidgetField, widgetWatcher];
}
