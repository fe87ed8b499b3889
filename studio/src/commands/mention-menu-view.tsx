// The "@" menu as drawn at the caret: the invoke entries for the query, one highlighted.

import { CommandRow } from "./command-row";
import type { MentionMenuModel } from "./mention-menu";
import { mentionMenuTexts } from "./messages";
import type { EditorCommand } from "./types";

export function MentionMenuView({
  model,
  run,
}: {
  model: MentionMenuModel;
  run: (command: EditorCommand) => void;
}) {
  return (
    <div role="listbox" aria-label={mentionMenuTexts.label} className="mention-menu">
      {model.rows.map((row, index) => (
        <CommandRow
          key={row.command.id}
          command={row.command}
          status={row.status}
          highlighted={index === model.menu.selected}
          showDescription
          onRun={() => run(row.command)}
        />
      ))}
    </div>
  );
}
