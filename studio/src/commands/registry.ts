// The one registry of editor commands: every action the writer can take on a Markdown document,
// and the lists each surface (main toolbar, slash menu, Advanced Toolbar, selection toolbar)
// draws from it in its own order.

import { documentCommands, reviewAndViewCommands } from "./entries-document";
import { writingCommands } from "./entries-writing";
import { syncCommands } from "../sync/sync-commands";
import type { CommandSurfaces, EditorCommand, MainGroup } from "./types";

/** Every entry, in the order the commands are listed where no surface order decides. */
export const editorCommands: readonly EditorCommand[] = [
  ...documentCommands,
  ...writingCommands,
  ...reviewAndViewCommands,
  ...syncCommands,
];

export type SurfaceName = keyof CommandSurfaces;

/** The entries a surface offers, by that surface's order (ties keep the registry's order). */
export function commandsOn(surface: SurfaceName): EditorCommand[] {
  return editorCommands
    .filter((command) => command.surfaces[surface] !== undefined)
    .sort((a, b) => (a.surfaces[surface]?.order ?? 0) - (b.surfaces[surface]?.order ?? 0));
}

/** The main toolbar's groups, left to right. */
export const mainGroupOrder: readonly MainGroup[] = [
  "block-style",
  "inline",
  "link",
  "lists",
  "insert",
  "review",
  "output",
  "view",
];

/** The main toolbar's entries gathered by group, each group in its order. */
export function mainToolbarGroups(): { group: MainGroup; commands: EditorCommand[] }[] {
  const entries = commandsOn("main");
  return mainGroupOrder
    .map((group) => ({
      group,
      commands: entries.filter((command) => command.surfaces.main?.group === group),
    }))
    .filter(({ commands }) => commands.length > 0);
}
