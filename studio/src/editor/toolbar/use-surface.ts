// React's view of one document's surface: a value picked from its editor view, redrawn only when
// that value changes (not on every keystroke).

import type { EditorView } from "@codemirror/view";
import { useEffect, useRef, useState } from "react";
import { subscribeSurface, surfaceView } from "./surface-views";

export function useSurfaceValue<T>(
  documentId: string,
  select: (view: EditorView | undefined) => T,
  equal: (a: T, b: T) => boolean = Object.is,
): T {
  const selectRef = useRef(select);
  const equalRef = useRef(equal);
  selectRef.current = select;
  equalRef.current = equal;
  const [value, setValue] = useState(() => select(surfaceView(documentId)));
  const current = useRef(value);
  useEffect(() => {
    const refresh = (view: EditorView | undefined) => {
      const next = selectRef.current(view);
      if (equalRef.current(current.current, next)) return;
      current.current = next;
      setValue(next);
    };
    refresh(surfaceView(documentId));
    return subscribeSurface(documentId, (view) => refresh(view));
  }, [documentId]);
  return value;
}

/** The editor view of the document, redrawn when it appears or goes. */
export function useSurfaceView(documentId: string): EditorView | undefined {
  return useSurfaceValue(documentId, (view) => view);
}
