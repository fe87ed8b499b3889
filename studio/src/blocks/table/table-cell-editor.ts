// Editing one piece of a table's text in place (a cell, a header or the table's name): a text
// field takes the piece's place until Enter or leaving commits it, or Escape cancels.

import type { FocusKey, TableWidget } from "./table-state";

/** Swaps `target`'s content for a text field; Enter or leaving commits, Escape cancels. */
export function editInPlace(
  widget: TableWidget,
  target: HTMLElement,
  initial: string,
  label: string,
  onCommit: (text: string, refocus: boolean) => void,
) {
  const input = document.createElement("input");
  input.type = "text";
  input.className = "table-block__input";
  input.value = initial;
  input.setAttribute("aria-label", label);
  let settled = false;
  // Enter and Escape keep the focus on the table; leaving it lets the focus go where it went.
  const settle = (keep: boolean, refocus: boolean) => {
    if (settled) return;
    settled = true;
    if (keep && input.value !== initial) onCommit(input.value, refocus);
    else widget.draw(refocus ? focusOf(target) : null);
  };
  input.addEventListener("keydown", (event) => {
    event.stopPropagation();
    if (event.key === "Enter") {
      event.preventDefault();
      settle(true, true);
    } else if (event.key === "Escape") {
      event.preventDefault();
      settle(false, true);
    }
  });
  input.addEventListener("blur", () => settle(true, false));
  target.replaceChildren(input);
  input.focus();
  input.select();
}

function focusOf(element: HTMLElement): FocusKey {
  const row = Number(element.dataset.row);
  const column = Number(element.dataset.column);
  return Number.isInteger(row) && Number.isInteger(column) ? { row, column } : null;
}
