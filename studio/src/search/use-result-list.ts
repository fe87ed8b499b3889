// What both search dialogs do with their list of results: the input holds the focus, the arrow
// and page keys move the highlighted row and keep it in view, the mouse highlights and opens rows
// without taking the focus, Enter in the input opens the highlighted row, and Escape closes.

import { useId, useRef, type KeyboardEvent, type MouseEvent } from "react";
import { useDialogFocus } from "../shell/use-dialog-focus";

/** Tab cycles between the input and the close button; the rows are reached with the arrow keys. */
const searchControls = "input:not([disabled]), button:not([disabled])";

/** Rows a page key moves the highlight by. */
const pageRows = 8;

/** Moves a highlighted position through `count` rows with the arrow and page keys. */
export function movedPosition(key: string, position: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case "ArrowDown":
      return (position + 1) % count;
    case "ArrowUp":
      return (position - 1 + count) % count;
    case "PageDown":
      return Math.min(count - 1, position + pageRows);
    case "PageUp":
      return Math.max(0, position - pageRows);
    default:
      return null;
  }
}

/** A drawn row's part in the list: its id, its highlight and what the mouse does on it. */
export interface ResultOption {
  readonly id: string;
  readonly role: "option";
  readonly "aria-selected": boolean;
  readonly "data-active": "" | undefined;
  readonly onMouseDown: (event: MouseEvent) => void;
  readonly onMouseMove: () => void;
  readonly onClick: () => void;
}

export interface ResultListOptions<Item> {
  readonly items: readonly Item[];
  /** The highlighted row. */
  readonly active: number;
  readonly setActive: (position: number) => void;
  readonly onOpen: (item: Item) => void;
  readonly onClose: () => void;
}

export function useResultList<Item>(options: ResultListOptions<Item>) {
  const { items, active, setActive, onOpen, onClose } = options;
  const input = useRef<HTMLInputElement>(null);
  const listId = useId();
  const rowId = (position: number) => `${listId}-${position}`;
  const dialogKey = useDialogFocus({
    first: () => input.current,
    onClose,
    selector: searchControls,
  });

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (dialogKey(event)) return;
    const moved = movedPosition(event.key, active, items.length);
    if (moved !== null) {
      event.preventDefault();
      setActive(moved);
      document.getElementById(rowId(moved))?.scrollIntoView({ block: "nearest" });
      return;
    }
    if (event.key === "Enter" && event.target === input.current) {
      event.preventDefault();
      const item = items[active];
      if (item !== undefined) onOpen(item);
    }
  };

  /** The attributes that make the input the list's combobox. */
  const combobox = {
    ref: input,
    role: "combobox",
    "aria-expanded": items.length > 0,
    "aria-controls": listId,
    "aria-activedescendant": items.length > 0 ? rowId(active) : undefined,
  } as const;

  /** Makes the row at `position`, showing `item`, an option of the list. */
  const option = (position: number, item: Item): ResultOption => ({
    id: rowId(position),
    role: "option",
    "aria-selected": position === active,
    "data-active": position === active ? "" : undefined,
    // A press on a row must not take the focus from the input.
    onMouseDown: (event) => event.preventDefault(),
    onMouseMove: () => setActive(position),
    onClick: () => onOpen(item),
  });

  return { listId, onKeyDown, combobox, option };
}
