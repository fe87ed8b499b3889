// The React side of dialog-focus: while a modal is mounted the focus is held inside it, and when it
// unmounts the focus goes back to where the writer was.

import { useEffect, useRef, type KeyboardEvent } from "react";
import { handleDialogKey, rememberFocus } from "./dialog-focus";

export interface DialogFocusOptions {
  /** The element that takes the focus when the dialog opens. */
  readonly first?: () => HTMLElement | null | undefined;
  /** What Escape does. */
  readonly onClose: () => void;
  /** The controls Tab cycles through, where narrower than the usual set. */
  readonly selector?: string;
  /** Off where closing hands the focus on by itself. */
  readonly giveFocusBack?: boolean;
}

/**
 * Holds the focus for a modal's lifetime. Returns the handler for the modal's `onKeyDown`; it
 * answers true when Escape closed the modal.
 */
export function useDialogFocus(options: DialogFocusOptions) {
  const { onClose, selector } = options;
  // Opening happens once; what it focuses and whether it gives the focus back is fixed then.
  const opening = useRef(options);
  useEffect(() => {
    const { first, giveFocusBack = true } = opening.current;
    const giveBack = giveFocusBack ? rememberFocus() : null;
    first?.()?.focus();
    return () => giveBack?.();
  }, []);
  return (event: KeyboardEvent<HTMLElement>) =>
    handleDialogKey(event.currentTarget, event, onClose, selector);
}
