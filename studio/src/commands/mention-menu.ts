// The "@" menu: typed at a word boundary outside code, links, URLs and HTML, it lists the invoke
// entries whose label or keywords contain what follows it. Enter runs the highlighted entry and
// then removes the "@" and its query.

import { StateEffect, StateField, type EditorState } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import { hostFor, type CommandHost } from "./command-host";
import { contextFor } from "./define";
import { editorCommands } from "./registry";
import { characterInLinkCodeOrHtml } from "./syntax-context";
import { mapTrigger, typedQuery, typedTrigger } from "./typed-trigger";
import type { CommandStatus, EditorCommand } from "./types";

export interface MentionMenuState {
  readonly from: number;
  readonly selected: number;
}

export const updateMentionMenu = StateEffect.define<MentionMenuState | null>();

/** Up to 40 letters, digits, spaces or hyphens. */
const queryPattern = /^[\p{L}\p{N} -]{0,40}$/u;

export const mentionMenuField = StateField.define<MentionMenuState | null>({
  create: () => null,
  update(menu, tr) {
    for (const effect of tr.effects) if (effect.is(updateMentionMenu)) menu = effect.value;
    const typed = typedTrigger(tr, "@");
    if (typed !== null && !characterInLinkCodeOrHtml(tr.state, typed)) {
      return { from: typed, selected: 0 };
    }
    if (menu === null) return null;
    if (tr.docChanged) {
      const from = mapTrigger(tr, menu.from);
      if (from === null) return null;
      menu = { from, selected: 0 };
    }
    const query = typedQuery(tr.state, menu.from, "@");
    return query === null || !queryPattern.test(query) ? null : menu;
  },
});

/** The invoke entries for `query`; Thinking only once something is typed. */
export function mentionCandidates(
  query: string,
  commands: readonly EditorCommand[] = editorCommands,
): EditorCommand[] {
  const q = query.toLowerCase();
  return commands.filter((command) => {
    if (!command.id.startsWith("invoke.")) return false;
    if (command.id === "invoke.thinking" && q === "") return false;
    return (
      command.label.toLowerCase().includes(q) ||
      command.keywords.some((keyword) => keyword.toLowerCase().includes(q))
    );
  });
}

export interface MentionRow {
  readonly command: EditorCommand;
  readonly status: CommandStatus;
}

export interface MentionMenuModel {
  readonly menu: MentionMenuState;
  readonly rows: readonly MentionRow[];
}

export function mentionMenuModel(state: EditorState, host: CommandHost): MentionMenuModel | null {
  const menu = state.field(mentionMenuField, false) ?? null;
  if (menu === null) return null;
  const query = typedQuery(state, menu.from, "@") ?? "";
  const rows = mentionCandidates(query).map((command) => ({
    command,
    status: command.evaluate({ state, host }),
  }));
  return rows.length === 0 ? null : { menu, rows };
}

export function moveMentionHighlight(view: EditorView, step: number): boolean {
  const model = mentionMenuModel(view.state, hostFor(view.state));
  if (model === null) return false;
  const count = model.rows.length;
  const selected = (model.menu.selected + step + count) % count;
  view.dispatch({ effects: updateMentionMenu.of({ ...model.menu, selected }) });
  return true;
}

export function closeMentionMenu(view: EditorView): boolean {
  if (mentionMenuModel(view.state, hostFor(view.state)) === null) return false;
  view.dispatch({ effects: updateMentionMenu.of(null) });
  return true;
}

/** Runs the entry, then takes the "@" and its query out of the text. */
export function runFromMentionMenu(view: EditorView, command: EditorCommand): void {
  const menu = view.state.field(mentionMenuField, false);
  if (menu === null || menu === undefined) return;
  const context = contextFor(view);
  if (command.evaluate(context).status !== "available") return;
  const to = view.state.selection.main.head;
  command.execute?.(context);
  // The entry may have changed the text; the "@" is found where it moved to.
  const from = view.state.field(mentionMenuField, false)?.from ?? menu.from;
  const end = from + (to - menu.from);
  if (view.state.doc.sliceString(from, from + 1) === "@" && end <= view.state.doc.length) {
    view.dispatch({ changes: { from, to: end }, effects: updateMentionMenu.of(null) });
  } else {
    view.dispatch({ effects: updateMentionMenu.of(null) });
  }
}

export function acceptMentionHighlight(view: EditorView): boolean {
  const model = mentionMenuModel(view.state, hostFor(view.state));
  if (model === null) return false;
  const row = model.rows[model.menu.selected];
  if (row !== undefined && row.status.status === "available") {
    runFromMentionMenu(view, row.command);
  }
  return true;
}
