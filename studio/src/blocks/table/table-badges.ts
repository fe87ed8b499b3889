// Cells drawn as coloured badges: a status column's values by what they say about progress, a
// type, category or tag column's values by their name (a fixed colour for the common ones, one
// of six for the rest, chosen from the value's characters so it never changes between runs).

export type BadgeTone =
  | "green"
  | "blue"
  | "yellow"
  | "grey"
  | "purple"
  | "teal"
  | "pink"
  | "orange"
  | "indigo"
  | "red"
  | "cyan"
  | "lime"
  | "slate";

const statusTones: ReadonlyMap<string, BadgeTone> = new Map([
  ["done", "green"],
  ["complete", "green"],
  ["completed", "green"],
  ["read", "green"],
  ["active", "green"],
  ["planning", "blue"],
  ["to read", "blue"],
  ["planned", "blue"],
  ["pending", "yellow"],
  ["in progress", "yellow"],
  ["in review", "yellow"],
  ["waiting", "yellow"],
  ["in process", "yellow"],
]);

const typeTones: ReadonlyMap<string, BadgeTone> = new Map([
  ["essays", "purple"],
  ["product", "blue"],
  ["research", "teal"],
  ["personal", "pink"],
  ["exploration", "orange"],
  ["vision", "indigo"],
  ["journal", "green"],
  ["report", "slate"],
  ["article", "cyan"],
  ["magazine", "red"],
  ["interview", "yellow"],
  ["note", "lime"],
  ["course", "grey"],
]);

const otherTones: readonly BadgeTone[] = ["blue", "green", "purple", "orange", "pink", "teal"];

export type BadgeColumn = "status" | "type" | null;

/** Whether a column's values are drawn as badges, by what its name mentions. */
export function badgeColumn(name: string): BadgeColumn {
  const lower = name.toLowerCase();
  if (lower.includes("status")) return "status";
  if (/type|category|tag/.test(lower)) return "type";
  return null;
}

/** The badge colour of a value in a badge column, or null for an empty cell. */
export function badgeTone(column: BadgeColumn, value: string): BadgeTone | null {
  const key = value.trim().toLowerCase();
  if (column === null || key === "") return null;
  if (column === "status") return statusTones.get(key) ?? "grey";
  const fixed = typeTones.get(key);
  if (fixed !== undefined) return fixed;
  let sum = 0;
  for (let i = 0; i < key.length; i += 1) sum += key.charCodeAt(i);
  return otherTones[sum % otherTones.length]!;
}
