// How every modal in the Studio holds the keyboard: it notes the element that had the focus, puts
// the focus on its first field, keeps Tab cycling inside, closes on Escape and gives the focus
// back when it closes. Plain DOM, so dialogs built without React share it with the hook.

/** The controls a dialog cycles through when no narrower set is given. */
export const focusableSelector =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** The parts of a key event the dialog keys read; React's and the DOM's events both fit. */
export interface DialogKeyEvent {
  readonly key: string;
  readonly shiftKey: boolean;
  preventDefault(): void;
  stopPropagation(): void;
}

/**
 * Notes `from` (the element holding the focus now, unless told otherwise); the returned function
 * gives the focus back to it, provided it is still in the document.
 */
export function rememberFocus(from: Element | null = document.activeElement): () => void {
  return () => {
    if ((from instanceof HTMLElement || from instanceof SVGElement) && from.isConnected)
      from.focus();
  };
}

/** Focuses the first control inside `container`; false when it holds none. */
export function focusFirst(container: ParentNode, selector = focusableSelector): boolean {
  const first = container.querySelector<HTMLElement>(selector);
  first?.focus();
  return first !== null;
}

/** Keeps Tab and Shift-Tab cycling through the controls inside `container`. */
export function keepTabInside(
  container: ParentNode,
  event: DialogKeyEvent,
  selector = focusableSelector,
): void {
  if (event.key !== "Tab") return;
  const controls = [...container.querySelectorAll<HTMLElement>(selector)];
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

/**
 * The keys every modal answers alike: Escape closes it (and goes no further, so nothing under the
 * dialog sees it), Tab stays inside. True when Escape closed the dialog, so the caller's own keys
 * are skipped.
 */
export function handleDialogKey(
  container: ParentNode,
  event: DialogKeyEvent,
  onClose: () => void,
  selector = focusableSelector,
): boolean {
  if (event.key === "Escape") {
    event.preventDefault();
    event.stopPropagation();
    onClose();
    return true;
  }
  keepTabInside(container, event, selector);
  return false;
}
