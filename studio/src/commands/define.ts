// How an entry of the registry is put together: the rules every entry shares (a read-only view,
// the caret inside a fenced code block, a missing capability) come first, in that order, and the
// entry's own rule after them. Running an entry always evaluates it first.

import { isolateHistory } from "@codemirror/commands";
import type { EditorState, TransactionSpec } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import { hostFor } from "./command-host";
import { reasons } from "./messages";
import { fencedCodeAt } from "./syntax-context";
import type { CommandContext, CommandEnvironment, CommandStatus, EditorCommand } from "./types";
import { isEditableView, viewModeField } from "../editor/surface/view-mode";

export const available: CommandStatus = { status: "available" };

export function disabled(reason: string): CommandStatus {
  return { status: "disabled", reason };
}

export function missing(reason: string): CommandStatus {
  return { status: "missing-capability", reason };
}

export function availableIf(refusal: string | null, active?: boolean): CommandStatus {
  if (refusal !== null) return disabled(refusal);
  return active === undefined ? available : { status: "available", active };
}

type Described = Omit<EditorCommand, "evaluate" | "execute" | "edit">;

export interface CommandDefinition extends Described {
  /** Applies in a read-only view too (the view commands and find). */
  readonly readOnlyAllowed?: boolean;
  /** Refused while the caret is inside a fenced code block. */
  readonly blockedInCode?: boolean;
  /** The reason when what the entry needs is not here; null when it is. */
  readonly missing?: (environment: CommandEnvironment) => string | null;
  readonly check?: (environment: CommandEnvironment) => CommandStatus;
  readonly edit?: (state: EditorState) => TransactionSpec | null;
  readonly act?: (context: CommandContext) => void;
}

export function isReadOnly(state: EditorState): boolean {
  const mode = state.field(viewModeField, false);
  return state.readOnly || (mode !== undefined && !isEditableView(mode));
}

export function caretInFencedCode(state: EditorState): boolean {
  return fencedCodeAt(state, state.selection.main.head) !== null;
}

/** A command's text change as one undo step of its own, never merged with typing around it. */
export function asCommandStep(spec: TransactionSpec): TransactionSpec {
  const own = spec.annotations;
  const annotations = own === undefined ? [] : Array.isArray(own) ? own : [own];
  return {
    ...spec,
    scrollIntoView: true,
    userEvent: "input.command",
    annotations: [...annotations, isolateHistory.of("full")],
  };
}

export function defineCommand(definition: CommandDefinition): EditorCommand {
  const {
    readOnlyAllowed,
    blockedInCode,
    missing: lacks,
    check,
    edit,
    act,
    ...described
  } = definition;
  const evaluate = (environment: CommandEnvironment): CommandStatus => {
    if (!readOnlyAllowed && isReadOnly(environment.state)) return disabled(reasons.readOnly);
    const lacking = lacks?.(environment) ?? null;
    if (lacking !== null) return missing(lacking);
    if (blockedInCode && caretInFencedCode(environment.state)) {
      return disabled(reasons.insideCodeBlock);
    }
    return check?.(environment) ?? available;
  };
  let execute: EditorCommand["execute"];
  if (edit !== undefined) {
    execute = (context) => {
      const spec = edit(context.state);
      if (spec !== null) context.dispatch(asCommandStep(spec));
    };
  } else if (act !== undefined) {
    execute = act;
  }
  return { ...described, evaluate, ...(edit ? { edit } : {}), ...(execute ? { execute } : {}) };
}

/** Runs `command` only when it evaluates as available; answers what the evaluation said. */
export function runCommand(command: EditorCommand, context: CommandContext): CommandStatus {
  const status = command.evaluate(context);
  if (status.status === "available") command.execute?.(context);
  return status;
}

export function contextFor(view: EditorView): CommandContext {
  return {
    state: view.state,
    host: hostFor(view.state),
    view,
    dispatch: (spec) => view.dispatch(spec),
  };
}
