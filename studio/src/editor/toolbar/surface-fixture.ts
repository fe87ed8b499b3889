// A writing surface for component tests: a real editor view with the surface features the
// toolbars and the find dialog follow, attached to the test document.

import { EditorSelection, type Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { caretFeature } from "../caret/caret-extension";
import { findFeature } from "../find/find-state";
import { selectionToolbarFeature } from "../selection-toolbar/selection-toolbar-state";
import { viewModeField } from "../surface/view-mode";
import { surfaceViewsFeature } from "./surface-views";

let counter = 0;

// The test document reports selection changes synchronously, in the middle of the editor's own
// update (browsers report them later). Tests drive the selection through the editor, so the
// document's reports are kept from it.
if (typeof window !== "undefined")
  window.addEventListener("selectionchange", (event) => event.stopImmediatePropagation(), true);

export interface TestSurface {
  readonly id: string;
  readonly view: EditorView;
  /** The document as the toolbar sees a buffer. */
  readonly document: {
    readonly id: string;
    readonly state: EditorView["state"];
    dispatch: EditorView["dispatch"];
  };
  select(from: number, to?: number): void;
  destroy(): void;
}

export function testSurface(text: string, extra: Extension = []): TestSurface {
  counter += 1;
  const id = `doc-test-${counter}`;
  const parent = document.createElement("div");
  document.body.append(parent);
  const view = new EditorView({
    doc: text,
    parent,
    extensions: [
      viewModeField,
      surfaceViewsFeature({ documentId: id }),
      findFeature(),
      caretFeature(),
      selectionToolbarFeature(),
      extra,
    ],
  });
  return {
    id,
    view,
    document: {
      id,
      get state() {
        return view.state;
      },
      dispatch: (...specs: Parameters<EditorView["dispatch"]>) => view.dispatch(...specs),
    } as TestSurface["document"],
    select(from, to = from) {
      view.dispatch({ selection: EditorSelection.range(from, to) });
    },
    destroy() {
      view.destroy();
      parent.remove();
    },
  };
}
