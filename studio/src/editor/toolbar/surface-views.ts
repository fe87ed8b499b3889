// Which editor view shows which document buffer, and a feed of its updates, so the chrome drawn
// around a document (the toolbars, the find dialog) can follow the surface without the buffer
// handing out its view. Listeners run inside the editor's update cycle: they may read the view
// and schedule work, but must never dispatch from there.

import type { Extension } from "@codemirror/state";
import { ViewPlugin, type EditorView, type ViewUpdate } from "@codemirror/view";
import type { SurfaceContext } from "../surface/surface-context";

export type SurfaceListener = (view: EditorView | undefined, update: ViewUpdate | null) => void;

const views = new Map<string, EditorView>();
const listeners = new Map<string, Set<SurfaceListener>>();

function notify(documentId: string, view: EditorView | undefined, update: ViewUpdate | null) {
  const set = listeners.get(documentId);
  if (set === undefined) return;
  for (const listener of [...set]) listener(view, update);
}

/** The surface feature that registers each document's view while it exists. */
export function surfaceViewsFeature(context: SurfaceContext): Extension {
  const { documentId } = context;
  return ViewPlugin.define((view) => {
    views.set(documentId, view);
    notify(documentId, view, null);
    return {
      update: (update) => notify(documentId, view, update),
      destroy: () => {
        if (views.get(documentId) !== view) return;
        views.delete(documentId);
        notify(documentId, undefined, null);
      },
    };
  });
}

/** The view that shows the document, if one exists. */
export function surfaceView(documentId: string): EditorView | undefined {
  return views.get(documentId);
}

export function subscribeSurface(documentId: string, listener: SurfaceListener): () => void {
  let set = listeners.get(documentId);
  if (set === undefined) {
    set = new Set();
    listeners.set(documentId, set);
  }
  set.add(listener);
  return () => {
    const current = listeners.get(documentId);
    if (current === undefined) return;
    current.delete(listener);
    if (current.size === 0) listeners.delete(documentId);
  };
}
