// The slash menu's state: where its "/" is, what is highlighted, which tool group is open, and
// what the menu offers for the query typed so far. Choosing an entry removes the slash and its
// query in the same undo step as the entry's own change.

import { StateEffect, StateField, type EditorState } from "@codemirror/state";
import type { EditorView } from "@codemirror/view";
import { hostFor, type CommandHost } from "./command-host";
import { asCommandStep, contextFor } from "./define";
import { slashCandidates, slashToolGroups, type SlashToolGroup } from "./slash-ranking";
import { characterInCode } from "./syntax-context";
import { mapTrigger, typedQuery, typedTrigger } from "./typed-trigger";
import type { CommandStatus, EditorCommand, ToolGroup } from "./types";

export interface SlashMenuState {
  /** Position of the "/". */
  readonly from: number;
  /** Highlighted row of the first level: a result, or a tool group while nothing is typed. */
  readonly selected: number;
  /** The tool group whose entries are shown beside the groups. */
  readonly openGroup: ToolGroup | null;
  /** True while the keyboard moves inside the open group. */
  readonly inGroup: boolean;
  /** Highlighted entry inside the open group. */
  readonly groupSelected: number;
}

export const updateSlashMenu = StateEffect.define<SlashMenuState | null>();

function opened(from: number): SlashMenuState {
  return { from, selected: 0, openGroup: null, inGroup: false, groupSelected: 0 };
}

export const slashMenuField = StateField.define<SlashMenuState | null>({
  create: () => null,
  update(menu, tr) {
    for (const effect of tr.effects) if (effect.is(updateSlashMenu)) menu = effect.value;
    const typed = typedTrigger(tr, "/");
    if (typed !== null && !characterInCode(tr.state, typed)) return opened(typed);
    if (menu === null) return null;
    if (tr.docChanged) {
      const from = mapTrigger(tr, menu.from);
      if (from === null) return null;
      menu = { ...opened(from), openGroup: null };
    }
    const query = typedQuery(tr.state, menu.from, "/");
    return query === null || /\s/.test(query) ? null : menu;
  },
});

export type SlashRow =
  | { readonly kind: "command"; readonly command: EditorCommand; readonly status: CommandStatus }
  | { readonly kind: "group"; readonly group: SlashToolGroup }
  | { readonly kind: "browse" };

export interface SlashMenuModel {
  readonly menu: SlashMenuState;
  readonly query: string;
  /** The first level: results for a query, or the tool groups while nothing is typed. */
  readonly rows: readonly SlashRow[];
  /** The open group's entries, shown beside the groups. */
  readonly groupRows: readonly SlashRow[];
}

function commandRow(command: EditorCommand, state: EditorState, host: CommandHost): SlashRow {
  return { kind: "command", command, status: command.evaluate({ state, host }) };
}

/** What the menu shows now; null when it is closed or nothing matches the query. */
export function slashMenuModel(state: EditorState, host: CommandHost): SlashMenuModel | null {
  const menu = state.field(slashMenuField, false) ?? null;
  if (menu === null) return null;
  const query = typedQuery(state, menu.from, "/") ?? "";
  const candidates = slashCandidates(query);
  if (candidates.length === 0) return null;
  const browse: SlashRow = { kind: "browse" };
  if (query !== "") {
    const rows = [...candidates.map((c) => commandRow(c, state, host)), browse];
    return { menu, query, rows, groupRows: [] };
  }
  const groups = slashToolGroups(candidates);
  const open = groups.find(({ group }) => group === menu.openGroup);
  return {
    menu,
    query,
    rows: [...groups.map((group): SlashRow => ({ kind: "group", group })), browse],
    groupRows: open?.commands.map((c) => commandRow(c, state, host)) ?? [],
  };
}

function cycle(index: number, length: number, step: number): number {
  return length === 0 ? 0 : (index + step + length) % length;
}

/** Moves the highlight; answers false when the menu is not showing. */
export function moveSlashHighlight(view: EditorView, step: number): boolean {
  const model = slashMenuModel(view.state, hostFor(view.state));
  if (model === null) return false;
  const { menu } = model;
  const next = menu.inGroup
    ? { ...menu, groupSelected: cycle(menu.groupSelected, model.groupRows.length, step) }
    : { ...menu, selected: cycle(menu.selected, model.rows.length, step) };
  view.dispatch({ effects: updateSlashMenu.of(next) });
  return true;
}

export function openSlashGroup(view: EditorView, group: ToolGroup, withKeyboard: boolean): void {
  const menu = view.state.field(slashMenuField, false);
  if (menu === null || menu === undefined) return;
  if (menu.openGroup === group && menu.inGroup === withKeyboard) return;
  view.dispatch({
    effects: updateSlashMenu.of({
      ...menu,
      openGroup: group,
      inGroup: withKeyboard,
      groupSelected: 0,
    }),
  });
}

export function leaveSlashGroup(view: EditorView): boolean {
  const menu = view.state.field(slashMenuField, false);
  if (menu === null || menu === undefined || !menu.inGroup) return false;
  view.dispatch({ effects: updateSlashMenu.of({ ...menu, inGroup: false }) });
  return true;
}

export function closeSlashMenu(view: EditorView): void {
  view.dispatch({ effects: updateSlashMenu.of(null) });
}

/** "Browse all tools": the Advanced Toolbar opens in the right panel and the menu closes. */
export function browseAllTools(view: EditorView): void {
  const host = hostFor(view.state);
  closeSlashMenu(view);
  host.openAdvancedToolbar?.();
}

/** Media entries open the insertion dialog instead of changing the text themselves. */
const opensInsertion = new Set(["media.image", "media.file"]);

/**
 * Runs `command` for the menu: the slash and its query go, and the command's change joins them
 * in one undo step. Nothing happens when the command is not available without the slash.
 */
export function runFromSlashMenu(view: EditorView, command: EditorCommand): void {
  const menu = view.state.field(slashMenuField, false);
  if (menu === null || menu === undefined) return;
  const start = view.state;
  const removal = start.update({
    changes: { from: menu.from, to: start.selection.main.head },
    effects: updateSlashMenu.of(null),
  });
  const host = hostFor(removal.state);
  if (command.evaluate({ state: removal.state, host }).status !== "available") return;
  const spec = opensInsertion.has(command.id) ? null : (command.edit?.(removal.state) ?? null);
  if (spec === null) {
    view.dispatch(asCommandStep({ changes: removal.changes, effects: updateSlashMenu.of(null) }));
    if (command.edit === undefined) command.execute?.(contextFor(view));
    return;
  }
  const change = removal.state.update(spec);
  view.dispatch(
    asCommandStep({
      changes: removal.changes.compose(change.changes),
      selection: change.newSelection,
      effects: [updateSlashMenu.of(null), ...change.effects],
    }),
  );
}

/** Enter: runs the highlighted entry, opens the highlighted group, or browses all tools. */
export function acceptSlashHighlight(view: EditorView): boolean {
  const model = slashMenuModel(view.state, hostFor(view.state));
  if (model === null) return false;
  const { menu } = model;
  const row = menu.inGroup ? model.groupRows[menu.groupSelected] : model.rows[menu.selected];
  if (row === undefined) return true;
  if (row.kind === "browse") browseAllTools(view);
  else if (row.kind === "group") openSlashGroup(view, row.group.group, true);
  else if (row.status.status === "available") runFromSlashMenu(view, row.command);
  return true;
}

/** Escape: leaves an open group first, then closes the menu. */
export function escapeSlashMenu(view: EditorView): boolean {
  if (slashMenuModel(view.state, hostFor(view.state)) === null) return false;
  if (!leaveSlashGroup(view)) closeSlashMenu(view);
  return true;
}
