// The reading view's own drawing: the front-matter block is left out of the page (privacy markers
// are hidden by the Private text feature outside the source view), and a text too long to draw
// is shown as its source with a sentence saying how to get back to the writing surface.

import { StateField, type EditorState, type Extension } from "@codemirror/state";
import {
  Decoration,
  EditorView,
  showPanel,
  type DecorationSet,
  type Panel,
} from "@codemirror/view";
import { viewTexts } from "../surface/messages";
import { viewModeField } from "../surface/view-mode";
import { frontMatterRange } from "../styling/front-matter";
import { readsAsSource } from "./view-behaviour";

function hiddenFrontMatter(state: EditorState): DecorationSet {
  if (state.field(viewModeField) !== "reading" || readsAsSource(state)) return Decoration.none;
  const range = frontMatterRange(state.doc);
  if (range === null) return Decoration.none;
  return Decoration.set(Decoration.replace({ block: true }).range(range.from, range.to));
}

const frontMatterField = StateField.define<DecorationSet>({
  create: hiddenFrontMatter,
  update(decorations, tr) {
    const modeChanged = tr.startState.field(viewModeField) !== tr.state.field(viewModeField);
    return modeChanged || tr.docChanged ? hiddenFrontMatter(tr.state) : decorations;
  },
  provide: (field) => [
    EditorView.decorations.from(field),
    EditorView.atomicRanges.of((view) => view.state.field(field)),
  ],
});

function longDocumentPanel(): Panel {
  const dom = document.createElement("div");
  dom.className = "surface-status";
  dom.setAttribute("role", "status");
  dom.textContent = viewTexts.longDocumentSource;
  return { dom, top: true };
}

const longDocumentNotice = showPanel.compute([viewModeField, "doc"], (state) =>
  readsAsSource(state) ? longDocumentPanel : null,
);

export function readingView(): Extension {
  return [frontMatterField, longDocumentNotice];
}
