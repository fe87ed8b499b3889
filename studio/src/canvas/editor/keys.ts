// The board's keys: which command a key press asks for. Keys typed into a field are the field's.

export type BoardCommand =
  | "zoom-fit"
  | "zoom-selection"
  | "select-all"
  | "new-note"
  | "new-checklist"
  | "move-left"
  | "move-right"
  | "move-up"
  | "move-down"
  | "duplicate"
  | "remove"
  | "undo"
  | "redo"
  | "help"
  | "leave";

export interface KeyPress {
  readonly key: string;
  readonly code: string;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly shiftKey: boolean;
  readonly altKey: boolean;
}

/** The platform's command modifier: Command on macOS, Control elsewhere. */
export function isMac(): boolean {
  return typeof navigator !== "undefined" && /Mac/i.test(navigator.platform);
}

export function boardCommand(press: KeyPress, mac = isMac()): BoardCommand | null {
  const primary = mac ? press.metaKey : press.ctrlKey;
  const key = press.key.length === 1 ? press.key.toLowerCase() : press.key;
  if (primary) {
    if (key === "a" && !press.shiftKey) return "select-all";
    if (key === "d" && !press.shiftKey) return "duplicate";
    if (key === "z") return press.shiftKey ? "redo" : "undo";
    if (key === "y") return "redo";
    return null;
  }
  if (press.ctrlKey || press.metaKey) return null;
  if (press.shiftKey && press.code === "Digit1") return "zoom-fit";
  if (press.shiftKey && press.code === "Digit2") return "zoom-selection";
  if (key === "?") return "help";
  if (key === "n" && !press.altKey) return press.shiftKey ? "new-checklist" : "new-note";
  switch (key) {
    case "ArrowLeft":
      return "move-left";
    case "ArrowRight":
      return "move-right";
    case "ArrowUp":
      return "move-up";
    case "ArrowDown":
      return "move-down";
    case "Backspace":
    case "Delete":
      return "remove";
    case "Escape":
      return "leave";
    default:
      return null;
  }
}

/** Whether a key press belongs to a field being typed in rather than to the board. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT";
}
