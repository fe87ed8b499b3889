// One editor command drawn as a row of a menu or a toolbar list: icon, label, shortcut, and the
// reason when it does not apply. Pressing the mouse never takes the focus from the editor.

import type { MouseEvent, ReactNode } from "react";
import { commandIcon } from "./command-icons";
import { shortcutLabel } from "./shortcuts";
import type { CommandStatus, EditorCommand } from "./types";

export function keepEditorFocus(event: MouseEvent): void {
  event.preventDefault();
}

export function reasonOf(status: CommandStatus): string | null {
  return status.status === "available" ? null : status.reason;
}

export function CommandRow({
  command,
  status,
  highlighted,
  showDescription,
  onRun,
  trailing,
}: {
  command: EditorCommand;
  status: CommandStatus;
  highlighted: boolean;
  showDescription?: boolean;
  onRun: () => void;
  trailing?: ReactNode;
}) {
  const Icon = commandIcon(command.id);
  const reason = reasonOf(status);
  const active = status.status === "available" && status.active === true;
  return (
    <div
      role="option"
      aria-selected={highlighted}
      aria-disabled={reason !== null}
      className="command-row"
      data-command-id={command.id}
      data-status={status.status}
      data-active={active ? "" : undefined}
      title={reason ?? command.description}
      onMouseDown={keepEditorFocus}
      onClick={() => {
        if (reason === null) onRun();
      }}
    >
      <Icon className="command-row__icon" aria-hidden="true" size={16} />
      <span className="command-row__text">
        <span className="command-row__label">{command.label}</span>
        {reason !== null ? (
          <span className="command-row__reason">{reason}</span>
        ) : showDescription ? (
          <span className="command-row__description">{command.description}</span>
        ) : null}
      </span>
      {command.shortcut !== undefined ? (
        <kbd className="command-row__shortcut">{shortcutLabel(command.shortcut)}</kbd>
      ) : null}
      {trailing}
    </div>
  );
}
