// "Canvas help": every key of the board and the pointer gestures, with Ctrl read as Command on
// macOS.

import { editorTexts, keyTexts } from "../messages";
import { isMac } from "./keys";

export function helpRows(mac: boolean): readonly (readonly [string, string])[] {
  const ctrl = mac ? "⌘" : "Ctrl";
  return [
    [keyTexts.zoomFit, "Shift + 1"],
    [keyTexts.zoomSelection, "Shift + 2"],
    [keyTexts.selectAll, `${ctrl} + A`],
    [keyTexts.newNote, "N"],
    [keyTexts.newChecklist, "Shift + N"],
    [keyTexts.moveLeft, "← / Shift + ←"],
    [keyTexts.moveRight, "→ / Shift + →"],
    [keyTexts.moveUp, "↑ / Shift + ↑"],
    [keyTexts.moveDown, "↓ / Shift + ↓"],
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
                <kbd>{keys}</kbd>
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
