// What a toolbar outside the registry needs to draw its entries: each entry with its state, and
// a way to run one on the editor it belongs to. The main toolbar and the selection toolbar draw
// from here, so they offer exactly what the registry says, in its order.

import type { EditorView } from "@codemirror/view";
import { hostFor } from "./command-host";
import { contextFor, runCommand } from "./define";
import { commandsOn, mainToolbarGroups } from "./registry";
import type { CommandStatus, EditorCommand, MainGroup } from "./types";

export interface DrawnCommand {
  readonly command: EditorCommand;
  readonly status: CommandStatus;
  /** Why the entry does not apply now; null when it does. */
  readonly disabledReason: string | null;
  /** For toggles: whether the entry is on. */
  readonly pressed: boolean | undefined;
}

export function drawnCommand(view: EditorView, command: EditorCommand): DrawnCommand {
  const status = command.evaluate({ state: view.state, host: hostFor(view.state) });
  return {
    command,
    status,
    disabledReason: status.status === "available" ? null : status.reason,
    pressed:
      command.kind === "toggle"
        ? status.status === "available" && status.active === true
        : undefined,
  };
}

/**
 * A short text that changes whenever the state of some main toolbar entry changes, so the
 * toolbar can be redrawn only then.
 */
export function mainToolbarSignature(view: EditorView): string {
  const host = hostFor(view.state);
  return commandsOn("main")
    .map((command) => {
      const status = command.evaluate({ state: view.state, host });
      return status.status === "available" ? (status.active ? "A" : "a") : status.reason;
    })
    .join("|");
}

/** The entries of one group of the main toolbar, in their order. */
export function mainGroupCommands(group: MainGroup): EditorCommand[] {
  return mainToolbarGroups().find((entry) => entry.group === group)?.commands ?? [];
}

/** The selection toolbar's entries, in their order. */
export function selectionToolbarCommands(): EditorCommand[] {
  return commandsOn("mini");
}

/**
 * Runs an entry from a toolbar button. Writing goes on in the editor, so it gets the focus back;
 * a view change leaves the focus where the writer chose it.
 */
export function runFromToolbar(view: EditorView, command: EditorCommand): void {
  runCommand(command, contextFor(view));
  if (command.category !== "view") view.focus();
}
