// A note card's text: shown with its checklist items tickable in place, or typed in when the
// card is being edited. The text typed is held as a draft and committed when editing ends.

import { useEffect, useRef } from "react";
import { checklistLines } from "../model/edits";
import { editorTexts } from "../messages";
import { useBoardActions } from "./board-context";

const checklistItem = /^(\s*[-*+]\s+)\[([ xX])\]\s?(.*)$/;

export function NoteBody({ id, text }: { id: string; text: string }) {
  const actions = useBoardActions();
  const editing = actions.editingId === id;
  const field = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    if (!editing) return;
    const element = field.current;
    element?.focus();
    element?.setSelectionRange(element.value.length, element.value.length);
  }, [editing]);

  if (editing)
    return (
      <textarea
        ref={field}
        className="board-note__field nodrag nowheel nopan"
        aria-label={editorTexts.editNote}
        defaultValue={text}
        onChange={(event) => actions.noteDraft(id, event.target.value)}
        onBlur={() => actions.stopEditing()}
        onKeyDown={(event) => {
          if (event.key === "Escape") {
            event.preventDefault();
            event.stopPropagation();
            actions.stopEditing();
          }
        }}
      />
    );

  const ticks = new Set(checklistLines(text));
  return (
    <div className="board-note__text">
      {text.split("\n").map((line, index) => {
        const item = ticks.has(index) ? checklistItem.exec(line) : null;
        if (item === null)
          return (
            <p key={index} className="board-note__line">
              {line === "" ? " " : line.replace(/^#{1,6}\s+/, "")}
            </p>
          );
        const checked = item[2] !== " ";
        return (
          <label key={index} className="board-note__check nodrag">
            <input
              type="checkbox"
              checked={checked}
              aria-label={item[3] === "" ? editorTexts.checklistItem : item[3]}
              onChange={() => actions.toggleChecklist(id, index)}
            />
            <span>{item[3]}</span>
          </label>
        );
      })}
    </div>
  );
}
