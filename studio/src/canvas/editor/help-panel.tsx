// "Canvas help": every key of the board and the pointer gestures, with Ctrl read as Command on
// macOS.

import { ArrowDown, ArrowLeft, ArrowRight, ArrowUp } from "lucide-react";
import type { ReactNode } from "react";
import { editorTexts, keyTexts } from "../messages";
import { isMac } from "./keys";

export function helpRows(mac: boolean): readonly (readonly [string, string])[] {
  const ctrl = mac ? "Cmd" : "Ctrl";
  return [
    [keyTexts.zoomFit, "Shift + 1"],
    [keyTexts.zoomSelection, "Shift + 2"],
    [keyTexts.selectAll, `${ctrl} + A`],
    [keyTexts.newNote, "N"],
    [keyTexts.newChecklist, "Shift + N"],
    [keyTexts.moveLeft, "Left / Shift + Left"],
    [keyTexts.moveRight, "Right / Shift + Right"],
    [keyTexts.moveUp, "Up / Shift + Up"],
    [keyTexts.moveDown, "Down / Shift + Down"],
    [keyTexts.duplicate, `${ctrl} + D`],
    [keyTexts.remove, "Backspace / Delete"],
    [keyTexts.undo, `${ctrl} + Z`],
    [keyTexts.redo, `${ctrl} + Shift + Z / ${ctrl} + Y`],
    [keyTexts.help, "?"],
    [keyTexts.leave, "Esc"],
    [keyTexts.pan, "Space + drag, scroll"],
    [keyTexts.panHorizontal, "Shift + scroll"],
    [keyTexts.zoom, `${ctrl} + scroll, pinch`],
    [keyTexts.addRemoveSelection, "Shift + click"],
    [keyTexts.marquee, "Drag the background"],
    [keyTexts.placeNote, "Double-click the background"],
    [keyTexts.constrain, "Shift + drag"],
    [keyTexts.noSnap, "Alt while dragging"],
  ];
}

const arrowKeys = { Left: ArrowLeft, Right: ArrowRight, Up: ArrowUp, Down: ArrowDown } as const;

/** Arrow keys drawn as SVG arrows (named for assistive technology), never as font glyphs. */
function withArrowIcons(keys: string): ReactNode[] {
  return keys.split(/\b(Left|Right|Up|Down)\b/).map((part, index) => {
    const Arrow = arrowKeys[part as keyof typeof arrowKeys];
    return Arrow === undefined ? (
      part
    ) : (
      <Arrow key={index} size={12} role="img" aria-label={`${part} arrow`} />
    );
  });
}

export function HelpPanel({ onClose }: { onClose: () => void }) {
  return (
    <div
      className="board-dialog board-help"
      role="dialog"
      aria-label={keyTexts.help}
      onKeyDown={(event) => {
        if (event.key === "Escape" || event.key === "?") {
          event.preventDefault();
          event.stopPropagation();
          onClose();
        }
      }}
    >
      <h2 className="board-dialog__title">{keyTexts.help}</h2>
      <table className="board-help__keys">
        <tbody>
          {helpRows(isMac()).map(([name, keys]) => (
            <tr key={name}>
              <th scope="row">{name}</th>
              <td>
                <kbd>{withArrowIcons(keys)}</kbd>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <button type="button" className="button" onClick={onClose} autoFocus>
        {editorTexts.close}
      </button>
    </div>
  );
}
