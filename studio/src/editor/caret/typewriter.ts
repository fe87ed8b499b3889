// Typewriter scrolling: the line being written is held near the middle of the view. Scrolling
// only happens once the caret has drifted more than a small share of the view's height away,
// so ordinary typing along one line does not move the page at all.

import type { EditorState } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";

/** How far (as a share of the view's height) the caret may drift before the view follows. */
export const typewriterTolerance = 0.05;

/**
 * How far to scroll so the caret line sits in the middle of the view, or 0 while it is within
 * the tolerance. All values in the same (client) coordinates; positive scrolls down.
 */
export function typewriterScrollDelta(
  caretTop: number,
  caretBottom: number,
  viewTop: number,
  viewHeight: number,
): number {
  if (viewHeight <= 0) return 0;
  const distance = (caretTop + caretBottom) / 2 - (viewTop + viewHeight / 2);
  return Math.abs(distance) > viewHeight * typewriterTolerance ? distance : 0;
}

/** One caret and no range: the only selection typewriter scrolling follows. */
export function followsTypewriter(state: EditorState): boolean {
  const selection = state.selection;
  return selection.ranges.length === 1 && selection.main.empty;
}

function scrolls(element: HTMLElement): boolean {
  const overflow = getComputedStyle(element).overflowY;
  return (
    (overflow === "auto" || overflow === "scroll") && element.scrollHeight > element.clientHeight
  );
}

/** The element that actually scrolls the editor: its own scroller or the nearest ancestor. */
export function scrollContainer(view: EditorView): HTMLElement {
  for (let element: HTMLElement | null = view.scrollDOM; element; element = element.parentElement) {
    if (scrolls(element)) return element;
  }
  return (document.scrollingElement as HTMLElement | null) ?? document.documentElement;
}

interface Measured {
  readonly container: HTMLElement;
  /** Scroll distance in the container's own pixels. */
  readonly delta: number;
}

const measureKey = {};

/** Asks the view to centre the caret line after its next layout, if it drifted too far. */
export function requestTypewriterScroll(view: EditorView): void {
  view.requestMeasure<Measured | null>({
    key: measureKey,
    read(view) {
      if (!followsTypewriter(view.state)) return null;
      const head = view.state.selection.main.head;
      const container = scrollContainer(view);
      const rect = container.getBoundingClientRect();
      const top = Math.max(rect.top, 0);
      const bottom = Math.min(rect.bottom, window.innerHeight);
      const caret = view.coordsAtPos(head);
      let caretTop: number;
      let caretBottom: number;
      if (caret !== null) {
        caretTop = caret.top;
        caretBottom = caret.bottom;
      } else {
        // The line is outside the drawn part of the document: its block's estimated place.
        const block = view.lineBlockAt(head);
        caretTop = view.documentTop + block.top;
        caretBottom = view.documentTop + block.bottom;
      }
      const delta = typewriterScrollDelta(caretTop, caretBottom, top, bottom - top);
      if (delta === 0) return null;
      // Client coordinates may be scaled (interface zoom) against the container's own pixels.
      const scale = container.clientHeight > 0 ? rect.height / container.clientHeight || 1 : 1;
      return { container, delta: delta / scale };
    },
    write(measured) {
      if (measured !== null) measured.container.scrollTop += measured.delta;
    },
  });
}
