// Editor states for the command tests, written as text with the selection marked in it:
// "‸" is the caret, "⟨" and "⟩" the anchor and head of a selection.

import { markdown, markdownLanguage } from "@codemirror/lang-markdown";
import { ensureSyntaxTree } from "@codemirror/language";
import {
  EditorSelection,
  EditorState,
  type Extension,
  type TransactionSpec,
} from "@codemirror/state";
import { viewModeField } from "../editor/surface/view-mode";
import { editorCommands } from "./registry";
import type { EditorCommand } from "./types";

export const commandTestExtensions: Extension = [
  markdown({ base: markdownLanguage }),
  viewModeField,
];

export function stateOf(marked: string, extensions: Extension = []): EditorState {
  let doc = "";
  let anchor: number | null = null;
  let head: number | null = null;
  for (const character of marked) {
    if (character === "‸") anchor = head = doc.length;
    else if (character === "⟨") anchor = doc.length;
    else if (character === "⟩") head = doc.length;
    else doc += character;
  }
  const selection = EditorSelection.single(anchor ?? doc.length, head ?? anchor ?? doc.length);
  const state = EditorState.create({
    doc,
    selection,
    extensions: [commandTestExtensions, extensions],
  });
  ensureSyntaxTree(state, state.doc.length, 5000);
  return state;
}

/** The text of `state` with its main selection marked the way `stateOf` reads it. */
export function marked(state: EditorState): string {
  const { anchor, head } = state.selection.main;
  const text = state.doc.toString();
  if (anchor === head) return `${text.slice(0, head)}‸${text.slice(head)}`;
  const from = Math.min(anchor, head);
  const to = Math.max(anchor, head);
  return `${text.slice(0, from)}⟨${text.slice(from, to)}⟩${text.slice(to)}`;
}

export function applied(state: EditorState, spec: TransactionSpec | null): EditorState {
  return spec === null ? state : state.update(spec).state;
}

/** The registry's entry with `id`, as the tests look entries up. */
export function commandById(id: string): EditorCommand | undefined {
  return editorCommands.find((command) => command.id === id);
}
