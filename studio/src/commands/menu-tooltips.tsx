// The two typed menus inside the editor: each is a tooltip anchored at its trigger character,
// drawn by React, and driven by keys the editor handles before anything else while a menu shows.

import { Prec, type EditorState, type Extension } from "@codemirror/state";
import {
  keymap,
  showTooltip,
  type EditorView,
  type Tooltip,
  type TooltipView,
  type ViewUpdate,
} from "@codemirror/view";
import { createRoot, type Root } from "react-dom/client";
import { hostFor } from "./command-host";
import {
  acceptMentionHighlight,
  closeMentionMenu,
  mentionMenuField,
  mentionMenuModel,
  moveMentionHighlight,
  runFromMentionMenu,
} from "./mention-menu";
import { MentionMenuView } from "./mention-menu-view";
import {
  acceptSlashHighlight,
  browseAllTools,
  escapeSlashMenu,
  leaveSlashGroup,
  moveSlashHighlight,
  openSlashGroup,
  runFromSlashMenu,
  slashMenuField,
  slashMenuModel,
} from "./slash-menu";
import { SlashMenuView } from "./slash-menu-view";
import "./commands.css";

/** A tooltip whose content React draws again after every editor update while it shows. */
function reactTooltip(className: string, draw: (view: EditorView, root: Root) => void) {
  return (view: EditorView): TooltipView => {
    const dom = document.createElement("div");
    dom.className = className;
    const root = createRoot(dom);
    draw(view, root);
    return {
      dom,
      update: (update: ViewUpdate) => draw(update.view, root),
      // The editor may drop the tooltip while React is busy; unmounting waits for it.
      destroy: () => queueMicrotask(() => root.unmount()),
    };
  };
}

const createSlashTooltip = reactTooltip("typed-menu-tooltip", (view, root) => {
  const model = slashMenuModel(view.state, hostFor(view.state));
  if (model === null) return;
  root.render(
    <SlashMenuView
      model={model}
      actions={{
        run: (command) => runFromSlashMenu(view, command),
        openGroup: (group) => openSlashGroup(view, group, false),
        browse: () => browseAllTools(view),
      }}
    />,
  );
});

const createMentionTooltip = reactTooltip("typed-menu-tooltip", (view, root) => {
  const model = mentionMenuModel(view.state, hostFor(view.state));
  if (model === null) return;
  root.render(
    <MentionMenuView model={model} run={(command) => runFromMentionMenu(view, command)} />,
  );
});

function slashTooltip(state: EditorState): Tooltip | null {
  const model = slashMenuModel(state, hostFor(state));
  return model === null ? null : { pos: model.menu.from, above: false, create: createSlashTooltip };
}

function mentionTooltip(state: EditorState): Tooltip | null {
  const model = mentionMenuModel(state, hostFor(state));
  return model === null
    ? null
    : { pos: model.menu.from, above: false, create: createMentionTooltip };
}

function slashShowing(view: EditorView): boolean {
  return slashMenuModel(view.state, hostFor(view.state)) !== null;
}

/** Right on a highlighted tool group opens it for the keyboard. */
function enterSlashGroup(view: EditorView): boolean {
  const model = slashMenuModel(view.state, hostFor(view.state));
  if (model === null || model.menu.inGroup) return false;
  const row = model.rows[model.menu.selected];
  if (row?.kind !== "group") return false;
  openSlashGroup(view, row.group.group, true);
  return true;
}

const menuKeys = keymap.of([
  { key: "ArrowDown", run: (v) => moveSlashHighlight(v, 1) || moveMentionHighlight(v, 1) },
  { key: "ArrowUp", run: (v) => moveSlashHighlight(v, -1) || moveMentionHighlight(v, -1) },
  { key: "Enter", run: (v) => acceptSlashHighlight(v) || acceptMentionHighlight(v) },
  { key: "Escape", run: (v) => escapeSlashMenu(v) || closeMentionMenu(v) },
  { key: "Tab", run: closeMentionMenu },
  { key: "ArrowRight", run: enterSlashGroup },
  { key: "ArrowLeft", run: leaveSlashGroup },
  {
    key: "Alt-a",
    run: (view) => {
      if (!slashShowing(view)) return false;
      browseAllTools(view);
      return true;
    },
  },
]);

export function typedMenus(): Extension {
  return [
    slashMenuField,
    mentionMenuField,
    showTooltip.compute([slashMenuField, "doc", "selection"], slashTooltip),
    showTooltip.compute([mentionMenuField, "doc", "selection"], mentionTooltip),
    Prec.highest(menuKeys),
  ];
}
