// A note card's text: drawn in the reading form documents use, with its checklist items tickable
// in place, or typed in when the card is being edited. The text typed is held as a draft and
// committed when editing ends.

import { useEffect, useLayoutEffect, useRef } from "react";
import { renderReadingPreview } from "../../editor/reading/reading-renderer";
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
  const lines = text.split("\n");
  // Runs of ordinary lines are read as Markdown together; checklist items stand between them.
  const parts: ({ kind: "text"; from: number; text: string } | { kind: "check"; line: number })[] =
    [];
  lines.forEach((line, index) => {
    if (ticks.has(index) && checklistItem.test(line)) {
      parts.push({ kind: "check", line: index });
      return;
    }
    const last = parts.at(-1);
    if (last?.kind === "text") last.text += `\n${line}`;
    else parts.push({ kind: "text", from: index, text: line });
  });
  return (
    <div className="board-note__text">
      {parts.map((part) => {
        if (part.kind === "text") return <NoteMarkdown key={`t${part.from}`} text={part.text} />;
        const item = checklistItem.exec(lines[part.line] ?? "")!;
        const checked = item[2] !== " ";
        return (
          <label key={`c${part.line}`} className="board-note__check nodrag">
            <input
              type="checkbox"
              checked={checked}
              aria-label={item[3] === "" ? editorTexts.checklistItem : item[3]}
              onChange={() => actions.toggleChecklist(id, part.line)}
            />
            <span>{item[3]}</span>
          </label>
        );
      })}
    </div>
  );
}

/** Markdown drawn by the reading renderer, as a document's reading view draws it. */
function NoteMarkdown({ text }: { text: string }) {
  const host = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = host.current;
    if (element === null) return;
    element.replaceChildren(renderReadingPreview(text));
    return () => element.replaceChildren();
  }, [text]);
  return <div className="board-note__markdown" ref={host} />;
}
