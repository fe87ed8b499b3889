// Which entries the slash menu offers for a query, and in what order. Each candidate gets the
// first rank it earns; ties go by category, then by the entry's slash order.

import { categoryLabels, toolGroupLabels } from "./messages";
import { editorCommands } from "./registry";
import type { EditorCommand, ToolGroup } from "./types";

/** Left out while nothing is typed: they act on a selection the slash just replaced. */
export const hiddenWithoutQuery: ReadonlySet<string> = new Set([
  "text.bold",
  "text.italic",
  "list.indent",
  "list.outdent",
]);

export const slashCategoryOrder = [
  "text",
  "structure",
  "blocks",
  "references",
  "media",
  "data",
  "review",
  "document",
  "view",
] as const;

function categoryPlace(category: string): number {
  const index = (slashCategoryOrder as readonly string[]).indexOf(category);
  return index < 0 ? slashCategoryOrder.length : index;
}

function words(text: string): string[] {
  return text.split(/[^\p{L}\p{N}]+/u).filter((word) => word !== "");
}

/**
 * 0 the label starts with the query, 1 a word of the label does, 2 a keyword does, 3 the
 * category's label does, 4 the label contains it, 5 a keyword contains it; null otherwise.
 */
export function slashRank(command: EditorCommand, query: string): number | null {
  const q = query.toLowerCase();
  const label = command.label.toLowerCase();
  const keywords = command.keywords.map((keyword) => keyword.toLowerCase());
  const category = (categoryLabels[command.category] ?? command.category).toLowerCase();
  if (label.startsWith(q)) return 0;
  if (words(label).some((word) => word.startsWith(q))) return 1;
  if (keywords.some((keyword) => keyword.startsWith(q))) return 2;
  if (category.startsWith(q)) return 3;
  if (label.includes(q)) return 4;
  if (keywords.some((keyword) => keyword.includes(q))) return 5;
  return null;
}

/** The slash menu's entries for `query`, best first. */
export function slashCandidates(
  query: string,
  commands: readonly EditorCommand[] = editorCommands,
): EditorCommand[] {
  const ranked: { command: EditorCommand; rank: number }[] = [];
  for (const command of commands) {
    if (command.surfaces.slash === undefined) continue;
    if (query === "" && hiddenWithoutQuery.has(command.id)) continue;
    const rank = slashRank(command, query);
    if (rank !== null) ranked.push({ command, rank });
  }
  ranked.sort(
    (a, b) =>
      a.rank - b.rank ||
      categoryPlace(a.command.category) - categoryPlace(b.command.category) ||
      (a.command.surfaces.slash?.order ?? 0) - (b.command.surfaces.slash?.order ?? 0),
  );
  return ranked.map(({ command }) => command);
}

export interface SlashToolGroup {
  readonly group: ToolGroup;
  readonly label: string;
  readonly commands: readonly EditorCommand[];
}

/** The tool groups listed before anything is typed: only those holding a candidate. */
export function slashToolGroups(candidates: readonly EditorCommand[]): SlashToolGroup[] {
  return (Object.keys(toolGroupLabels) as ToolGroup[])
    .map((group) => ({
      group,
      label: toolGroupLabels[group],
      commands: candidates.filter((command) => command.toolGroup === group),
    }))
    .filter(({ commands }) => commands.length > 0);
}
