// How the editor toolbar adapts to its width. Groups keep the main toolbar's order; as the
// toolbar narrows, link and comment lose their words, block style and views fold into menus of
// their own, and whole groups move into the overflow menu.

export const toolbarTiers = ["full", "compact", "condensed", "minimal", "essential"] as const;
export type ToolbarTier = (typeof toolbarTiers)[number];

/** The narrowest width (CSS pixels) of each tier but the last. */
export const tierWidths = { full: 900, compact: 832, condensed: 536, minimal: 480 } as const;

export function toolbarTier(width: number): ToolbarTier {
  if (width >= tierWidths.full) return "full";
  if (width >= tierWidths.compact) return "compact";
  if (width >= tierWidths.condensed) return "condensed";
  if (width >= tierWidths.minimal) return "minimal";
  return "essential";
}

/** The groups of the main toolbar, in their order. */
export const toolbarGroups = [
  "block-style",
  "inline",
  "link",
  "lists",
  "insert",
  "review",
  "output",
  "view",
  "focus",
] as const;
export type ToolbarGroup = (typeof toolbarGroups)[number];

/**
 * How a group is drawn: its tools with their words, as icons only, folded into a menu of its
 * own, or moved into the overflow menu.
 */
export type GroupPresentation = "labelled" | "icons" | "menu" | "overflow";

const iconTier: Partial<Record<ToolbarGroup, ToolbarTier>> = { link: "compact", review: "compact" };
const menuTier: Partial<Record<ToolbarGroup, ToolbarTier>> = {
  "block-style": "condensed",
  view: "condensed",
};
const overflowTier: Partial<Record<ToolbarGroup, ToolbarTier>> = {
  output: "minimal",
  view: "minimal",
  focus: "minimal",
  review: "essential",
  lists: "essential",
  link: "essential",
};

function reached(tier: ToolbarTier, from: ToolbarTier | undefined): boolean {
  return from !== undefined && toolbarTiers.indexOf(tier) >= toolbarTiers.indexOf(from);
}

export function groupPresentation(group: ToolbarGroup, tier: ToolbarTier): GroupPresentation {
  if (reached(tier, overflowTier[group])) return "overflow";
  if (reached(tier, menuTier[group])) return "menu";
  if (reached(tier, iconTier[group])) return "icons";
  return "labelled";
}
