// The slash menu as drawn at the caret: results for a query, or the tool groups with the open
// group's entries beside them, and "Browse all tools". The keyboard stays in the editor; this
// only draws the menu's state and forwards pointer choices.

import { ChevronRight, LayoutGrid } from "lucide-react";
import { useEffect, useRef } from "react";
import { CommandRow, keepEditorFocus } from "./command-row";
import { slashMenuTexts, toolGroupLabels } from "./messages";
import type { SlashMenuModel, SlashRow } from "./slash-menu";
import type { EditorCommand, ToolGroup } from "./types";

/** How long the pointer rests on a tool group before it opens. */
export const groupHoverDelayMs = 180;

export interface SlashMenuActions {
  run(command: EditorCommand): void;
  openGroup(group: ToolGroup): void;
  browse(): void;
}

function Row({
  row,
  highlighted,
  open,
  actions,
  hover,
}: {
  row: SlashRow;
  highlighted: boolean;
  open: boolean;
  actions: SlashMenuActions;
  hover: { enter(group: ToolGroup): void; leave(): void };
}) {
  if (row.kind === "command") {
    return (
      <CommandRow
        command={row.command}
        status={row.status}
        highlighted={highlighted}
        onRun={() => actions.run(row.command)}
      />
    );
  }
  if (row.kind === "group") {
    const { group, label } = row.group;
    return (
      <div
        role="option"
        aria-selected={highlighted}
        aria-haspopup="listbox"
        aria-expanded={open}
        className="command-row command-row--group"
        data-group={group}
        onMouseDown={keepEditorFocus}
        onMouseEnter={() => hover.enter(group)}
        onMouseLeave={hover.leave}
        onClick={() => actions.openGroup(group)}
      >
        <span className="command-row__text">
          <span className="command-row__label">{label}</span>
        </span>
        <ChevronRight className="command-row__icon" aria-hidden="true" size={16} />
      </div>
    );
  }
  return (
    <div
      role="option"
      aria-selected={highlighted}
      className="command-row command-row--browse"
      data-browse-all=""
      onMouseDown={keepEditorFocus}
      onClick={actions.browse}
    >
      <LayoutGrid className="command-row__icon" aria-hidden="true" size={16} />
      <span className="command-row__text">
        <span className="command-row__label">{slashMenuTexts.browseAll}</span>
      </span>
      <kbd className="command-row__shortcut">{slashMenuTexts.browseAllHint}</kbd>
    </div>
  );
}

export function SlashMenuView({
  model,
  actions,
}: {
  model: SlashMenuModel;
  actions: SlashMenuActions;
}) {
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );
  const hover = {
    enter(group: ToolGroup) {
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = setTimeout(() => actions.openGroup(group), groupHoverDelayMs);
    },
    leave() {
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = null;
    },
  };
  const { menu, rows, groupRows } = model;
  return (
    <div className="slash-menu" data-query={model.query}>
      <div role="listbox" aria-label={slashMenuTexts.label} className="slash-menu__list">
        {rows.map((row, index) => (
          <Row
            key={
              row.kind === "command"
                ? row.command.id
                : row.kind === "group"
                  ? row.group.group
                  : "browse"
            }
            row={row}
            highlighted={!menu.inGroup && index === menu.selected}
            open={row.kind === "group" && row.group.group === menu.openGroup}
            actions={actions}
            hover={hover}
          />
        ))}
      </div>
      {groupRows.length > 0 ? (
        <div
          role="listbox"
          aria-label={menu.openGroup === null ? undefined : toolGroupLabels[menu.openGroup]}
          className="slash-menu__list slash-menu__group"
          data-group={menu.openGroup ?? ""}
        >
          {groupRows.map((row, index) => (
            <Row
              key={row.kind === "command" ? row.command.id : String(index)}
              row={row}
              highlighted={menu.inGroup && index === menu.groupSelected}
              open={false}
              actions={actions}
              hover={hover}
            />
          ))}
        </div>
      ) : null}
    </div>
  );
}
