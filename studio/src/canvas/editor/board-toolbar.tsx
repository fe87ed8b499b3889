// The board's tools: new notes (the note button can also be dragged onto the board), the two
// Vault insert dialogs, view and history, card colour, the settings and the key help.

import { useState } from "react";
import { colorTexts, editorTexts, keyTexts } from "../messages";
import { isSettableColor } from "../model/colors";
import type { SearchMode } from "./search-dialog";
import { BoardIcon, type BoardIconName } from "./icons";

function ToolButton({
  icon,
  label,
  onClick,
  disabled,
  expanded,
  title,
}: {
  icon: BoardIconName;
  label: string;
  onClick: () => void;
  disabled?: boolean;
  expanded?: boolean;
  title?: string;
}) {
  return (
    <button
      type="button"
      className="board-toolbar__button"
      aria-label={label}
      title={title ?? label}
      disabled={disabled}
      aria-expanded={expanded}
      onClick={onClick}
    >
      <BoardIcon name={icon} />
    </button>
  );
}

function ColorMenu({ onColor }: { onColor: (color: string | null) => void }) {
  const [custom, setCustom] = useState<string>(colorTexts.customStart);
  const valid = isSettableColor(custom);
  return (
    <div className="board-toolbar__popover" role="group" aria-label={colorTexts.label}>
      <div className="board-toolbar__swatches">
        {colorTexts.presets.map((preset) => (
          <button
            key={preset.name}
            type="button"
            className="board-toolbar__swatch"
            aria-label={preset.name}
            title={preset.name}
            style={{ background: preset.hex }}
            onClick={() => onColor(preset.value)}
          />
        ))}
      </div>
      <label className="board-toolbar__field">
        <span>{colorTexts.custom}</span>
        <input
          type="color"
          value={valid ? custom.toLowerCase() : colorTexts.customStart}
          onChange={(event) => setCustom(event.target.value)}
        />
      </label>
      <label className="board-toolbar__field">
        <span>{colorTexts.hex}</span>
        <input
          type="text"
          value={custom}
          spellCheck={false}
          onChange={(event) => setCustom(event.target.value.trim())}
        />
      </label>
      <button type="button" className="button" disabled={!valid} onClick={() => onColor(custom)}>
        {colorTexts.apply}
      </button>
    </div>
  );
}

export function BoardToolbar(props: {
  canUndo: boolean;
  canRedo: boolean;
  hasSelection: boolean;
  showGrid: boolean;
  snapping: boolean;
  noteDragType: string;
  onNewNote: (checklist: boolean) => void;
  onSearch: (mode: SearchMode) => void;
  onFit: () => void;
  onUndo: () => void;
  onRedo: () => void;
  onColor: (color: string | null) => void;
  onShowGrid: (show: boolean) => void;
  onSnapping: (snap: boolean) => void;
  onHelp: () => void;
}) {
  const [open, setOpen] = useState<"color" | "settings" | null>(null);
  const toggle = (which: "color" | "settings") => setOpen((o) => (o === which ? null : which));
  return (
    <div className="board-toolbar" role="toolbar" aria-label={editorTexts.toolbar}>
      <button
        type="button"
        className="board-toolbar__button"
        aria-label={editorTexts.newNote}
        title={editorTexts.newNoteDrag}
        draggable
        onDragStart={(event) => {
          event.dataTransfer.setData(props.noteDragType, "note");
          event.dataTransfer.effectAllowed = "copy";
        }}
        onClick={() => props.onNewNote(false)}
      >
        <BoardIcon name="note" />
      </button>
      <ToolButton
        icon="checklist"
        label={editorTexts.newChecklist}
        onClick={() => props.onNewNote(true)}
      />
      <ToolButton
        icon="document"
        label={editorTexts.addDocument}
        onClick={() => props.onSearch("document")}
      />
      <ToolButton
        icon="media"
        label={editorTexts.addMedia}
        onClick={() => props.onSearch("media")}
      />
      <span className="board-toolbar__gap" />
      <ToolButton
        icon="undo"
        label={keyTexts.undo}
        disabled={!props.canUndo}
        onClick={props.onUndo}
      />
      <ToolButton
        icon="redo"
        label={keyTexts.redo}
        disabled={!props.canRedo}
        onClick={props.onRedo}
      />
      <ToolButton icon="fit" label={keyTexts.zoomFit} onClick={props.onFit} />
      <ToolButton
        icon="color"
        label={colorTexts.label}
        disabled={!props.hasSelection}
        expanded={open === "color"}
        onClick={() => toggle("color")}
      />
      <ToolButton
        icon="settings"
        label={editorTexts.settings}
        expanded={open === "settings"}
        onClick={() => toggle("settings")}
      />
      <ToolButton icon="help" label={keyTexts.help} onClick={props.onHelp} />
      {open === "color" && props.hasSelection ? (
        <ColorMenu
          onColor={(color) => {
            props.onColor(color);
            setOpen(null);
          }}
        />
      ) : null}
      {open === "settings" ? (
        <div className="board-toolbar__popover" role="group" aria-label={editorTexts.settings}>
          <label className="board-toolbar__check">
            <input
              type="checkbox"
              checked={props.showGrid}
              onChange={(event) => props.onShowGrid(event.target.checked)}
            />
            {editorTexts.showGrid}
          </label>
          <label className="board-toolbar__check">
            <input
              type="checkbox"
              checked={props.snapping}
              onChange={(event) => props.onSnapping(event.target.checked)}
            />
            {editorTexts.snapToGrid}
          </label>
        </div>
      ) : null}
    </div>
  );
}
