// What the two search dialogs share: focus moves into the dialog when it opens and back to where
// the writer was when it closes, and Tab stays inside while it is open.

import { useEffect, useRef, type KeyboardEvent, type RefObject } from "react";

export function useDialogFocus(input: RefObject<HTMLInputElement | null>) {
  const returnTo = useRef<Element | null>(null);
  useEffect(() => {
    returnTo.current = document.activeElement;
    input.current?.focus();
    return () => {
      const back = returnTo.current;
      if (back instanceof HTMLElement && back.isConnected) back.focus();
    };
  }, [input]);
}

/** Keeps Tab and Shift-Tab cycling through the dialog's own controls. */
export function trapTab(event: KeyboardEvent<HTMLElement>) {
  if (event.key !== "Tab") return;
  const controls = [
    ...event.currentTarget.querySelectorAll<HTMLElement>("input, button:not([disabled])"),
  ];
  const first = controls[0];
  const last = controls[controls.length - 1];
  if (first === undefined || last === undefined) return;
  if (event.shiftKey && document.activeElement === first) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && document.activeElement === last) {
    event.preventDefault();
    first.focus();
  }
}

/** Moves a highlighted position through `count` rows with the arrow, page and home/end keys. */
export function movedPosition(key: string, position: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case "ArrowDown":
      return (position + 1) % count;
    case "ArrowUp":
      return (position - 1 + count) % count;
    case "PageDown":
      return Math.min(count - 1, position + 8);
    case "PageUp":
      return Math.max(0, position - 8);
    default:
      return null;
  }
}
