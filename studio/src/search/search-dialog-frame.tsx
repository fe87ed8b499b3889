// The frame both search dialogs draw: a backdrop that closes the dialog on a press outside it, the
// modal card, and the bar that holds the query field and the close button.

import type { KeyboardEvent, ReactNode } from "react";
import { Icon } from "../shell/icons";

interface Props {
  /** Class names of the card. */
  readonly className: string;
  readonly label: string;
  readonly closeLabel: string;
  readonly onClose: () => void;
  readonly onKeyDown: (event: KeyboardEvent<HTMLElement>) => void;
  /** What stands in the bar before the close button: the query field. */
  readonly field: ReactNode;
  /** Status and results, under the bar. */
  readonly children: ReactNode;
}

export function SearchDialogFrame(props: Props) {
  const { className, label, closeLabel, onClose, onKeyDown, field, children } = props;
  return (
    <div
      className="modal-backdrop search-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        className={className}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        onKeyDown={onKeyDown}
      >
        <div className="search-dialog__bar">
          {field}
          <button
            type="button"
            className="icon-button"
            aria-label={closeLabel}
            title={closeLabel}
            onClick={onClose}
          >
            <Icon name="close" />
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}
