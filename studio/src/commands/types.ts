// The shape of one editor command: what it is called, where it is offered, when it applies (and
// why not), and what it does. Every editing action of a Markdown document is one such entry.

import type { EditorState, TransactionSpec } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import type { CommandHost } from "./command-host";
import type { toolGroupLabels } from "./messages";

export type CommandCategory =
  | "text"
  | "structure"
  | "blocks"
  | "references"
  | "media"
  | "data"
  | "review"
  | "document"
  | "view"
  | "tavo"
  | "scientific";

export type CommandKind = "immediate" | "toggle" | "insert" | "configure" | "export";
export type CommandScope = "block" | "selection" | "caret" | "document";

export type MainGroup =
  "block-style" | "inline" | "link" | "lists" | "insert" | "review" | "output" | "view";

export type SlashGroup = "text" | "structure" | "blocks" | "references" | "media" | "data";

export type ToolGroup = keyof typeof toolGroupLabels;

export interface CommandSurfaces {
  /** The editor's main toolbar; `overflow` entries start in its overflow menu. */
  readonly main?: {
    readonly order: number;
    readonly group: MainGroup;
    readonly overflow?: boolean;
  };
  readonly slash?: { readonly order: number; readonly group: SlashGroup };
  readonly advanced?: { readonly order: number };
  /** The small toolbar over a selection. */
  readonly mini?: { readonly order: number };
}

export type CommandStatus =
  | { readonly status: "available"; readonly active?: boolean }
  | { readonly status: "disabled"; readonly reason: string }
  | { readonly status: "missing-capability"; readonly reason: string };

/** What a command looks at to decide whether it applies. */
export interface CommandEnvironment {
  readonly state: EditorState;
  readonly host: CommandHost;
}

/** What a command acts through. `view` is absent for a buffer that is not on screen. */
export interface CommandContext extends CommandEnvironment {
  readonly view: EditorView | null;
  dispatch(spec: TransactionSpec): void;
}

export interface EditorCommand {
  readonly id: string;
  readonly label: string;
  readonly description: string;
  readonly category: CommandCategory;
  readonly kind: CommandKind;
  readonly scope: CommandScope;
  readonly keywords: readonly string[];
  readonly surfaces: CommandSurfaces;
  /** The slash menu's tool group, for entries the menu offers. */
  readonly toolGroup?: ToolGroup;
  /** CodeMirror key notation ("Mod-Alt-1"). */
  readonly shortcut?: string;
  evaluate(environment: CommandEnvironment): CommandStatus;
  /**
   * The text change this command makes, computed from a state without applying it. Present for
   * the commands that only edit text, so a menu can fold its own clean-up into the same step.
   */
  readonly edit?: (state: EditorState) => TransactionSpec | null;
  execute?(context: CommandContext): void;
}
