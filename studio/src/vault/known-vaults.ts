// The Vault client's preference sections: the known Vaults (and the older `lastVault` form), the
// recent documents per Vault, and the last working folder per Vault. Pure readers and updaters;
// the Vault store writes the results back.

import {
  isRecord,
  readFiniteNumber,
  readNonEmptyString,
  readString,
  type JsonRecord,
} from "../shell/fields";
import type { VaultDescriptor } from "./wire";

export const sectionNames = {
  registry: "vaultRegistry",
  lastVault: "lastVault",
  recency: "recency",
  workingFolder: "workingFolder",
} as const;

export const maxKnownVaults = 12;
export const maxRecentPerVault = 12;
export const maxRecentVaults = 8;
export const maxWorkingFolderVaults = 8;

// --- Known Vaults ------------------------------------------------------------------------------

export interface KnownVault {
  readonly vaultId: string;
  readonly root: string;
  readonly name: string;
  readonly lastOpenedAt: number;
}

export interface VaultRegistry {
  readonly vaults: readonly KnownVault[];
  readonly activeVaultId: string | null;
}

export const emptyRegistry: VaultRegistry = { vaults: [], activeVaultId: null };

function readKnownVault(value: unknown): KnownVault | undefined {
  if (!isRecord(value)) return undefined;
  const vaultId = readNonEmptyString(value["vaultId"]);
  const root = readNonEmptyString(value["root"]);
  const name = readNonEmptyString(value["name"]);
  const lastOpenedAt = readFiniteNumber(value["lastOpenedAt"]);
  if (vaultId === undefined || root === undefined || name === undefined) return undefined;
  if (lastOpenedAt === undefined) return undefined;
  return { vaultId, root, name, lastOpenedAt };
}

/** One broken entry discards the whole list: a list we did not write cannot be half-trusted. */
export function readVaultRegistry(section: unknown): VaultRegistry {
  if (!isRecord(section) || section["version"] !== 1) return emptyRegistry;
  const raw = section["vaults"];
  let vaults: KnownVault[] = [];
  if (Array.isArray(raw)) {
    for (const item of raw) {
      const known = readKnownVault(item);
      if (known === undefined) {
        vaults = [];
        break;
      }
      vaults.push(known);
    }
  }
  vaults = vaults.slice(0, maxKnownVaults);
  const active = readString(section["activeVaultId"]);
  const activeVaultId = vaults.some((v) => v.vaultId === active) ? (active ?? null) : null;
  return { vaults, activeVaultId };
}

export function writeVaultRegistry(registry: VaultRegistry): Record<string, unknown> {
  return {
    version: 1,
    vaults: registry.vaults.map((v) => ({ ...v })),
    activeVaultId: registry.activeVaultId,
  };
}

/** The opened Vault goes to the head, replacing an older entry with its id; the list keeps 12. */
export function rememberVault(
  registry: VaultRegistry,
  descriptor: VaultDescriptor,
  now: number,
): VaultRegistry {
  const entry: KnownVault = {
    vaultId: descriptor.vaultId,
    root: descriptor.root,
    name: descriptor.name,
    lastOpenedAt: now,
  };
  const vaults = [entry, ...registry.vaults.filter((v) => v.vaultId !== descriptor.vaultId)];
  return { vaults: vaults.slice(0, maxKnownVaults), activeVaultId: descriptor.vaultId };
}

export function forgetVault(registry: VaultRegistry, vaultId: string): VaultRegistry {
  return {
    vaults: registry.vaults.filter((v) => v.vaultId !== vaultId),
    activeVaultId: registry.activeVaultId === vaultId ? null : registry.activeVaultId,
  };
}

export function activeKnownVault(registry: VaultRegistry): KnownVault | undefined {
  return registry.vaults.find((v) => v.vaultId === registry.activeVaultId);
}

/** The roots the native side checks a new Vault against for overlap. */
export function knownRoots(registry: VaultRegistry): string[] {
  return registry.vaults.map((v) => v.root);
}

export function readLastVaultRoot(section: unknown): string | null {
  return isRecord(section) ? (readNonEmptyString(section["root"]) ?? null) : null;
}

// --- Recent documents --------------------------------------------------------------------------

export interface RecentDocument {
  readonly path: string;
  readonly title: string;
  readonly openedAt: number;
}

export type Recency = Readonly<Record<string, readonly RecentDocument[]>>;

function readRecent(value: unknown): RecentDocument | undefined {
  if (!isRecord(value)) return undefined;
  const path = readNonEmptyString(value["path"]);
  const title = readNonEmptyString(value["title"]);
  const openedAt = readFiniteNumber(value["openedAt"]);
  return path === undefined || title === undefined || openedAt === undefined
    ? undefined
    : { path, title, openedAt };
}

/** Invalid entries are dropped one by one; the rest of each list stays. */
export function readRecency(section: unknown): Recency {
  if (!isRecord(section) || section["version"] !== 1 || !isRecord(section["vaults"])) return {};
  const out: Record<string, RecentDocument[]> = {};
  for (const [vaultId, list] of Object.entries(section["vaults"] as JsonRecord)) {
    if (vaultId === "" || !Array.isArray(list)) continue;
    const entries = list.flatMap((item) => readRecent(item) ?? []).slice(0, maxRecentPerVault);
    if (entries.length > 0) out[vaultId] = entries;
  }
  return limitRecentVaults(out);
}

export function writeRecency(recency: Recency): Record<string, unknown> {
  return { version: 1, vaults: recency };
}

function newest(list: readonly RecentDocument[]): number {
  return list.reduce((latest, entry) => Math.max(latest, entry.openedAt), Number.NEGATIVE_INFINITY);
}

function limitRecentVaults(recency: Record<string, readonly RecentDocument[]>): Recency {
  const ids = Object.keys(recency);
  if (ids.length <= maxRecentVaults) return recency;
  const keep = ids
    .sort((a, b) => newest(recency[b] ?? []) - newest(recency[a] ?? []))
    .slice(0, maxRecentVaults);
  return Object.fromEntries(keep.map((id) => [id, recency[id] ?? []]));
}

export function recordRecent(
  recency: Recency,
  vaultId: string,
  path: string,
  title: string,
  now: number,
): Recency {
  const list = [
    { path, title, openedAt: now },
    ...(recency[vaultId] ?? []).filter((e) => e.path !== path),
  ];
  return limitRecentVaults({ ...recency, [vaultId]: list.slice(0, maxRecentPerVault) });
}

/** After a rename or move: recent entries at or below the old path follow it. */
export function relocateRecent(
  recency: Recency,
  vaultId: string,
  from: string,
  to: string,
  title: string,
): Recency {
  const list = recency[vaultId];
  if (list === undefined) return recency;
  const moved = list.map((entry) => {
    if (entry.path === from) return { ...entry, path: to, title };
    if (entry.path.startsWith(`${from}/`))
      return { ...entry, path: to + entry.path.slice(from.length) };
    return entry;
  });
  return { ...recency, [vaultId]: moved };
}

// --- Working folders ---------------------------------------------------------------------------

export interface WorkingFolders {
  readonly vaults: Readonly<Record<string, string>>;
  /** Vault ids, least recently used first. */
  readonly order: readonly string[];
}

export const emptyWorkingFolders: WorkingFolders = { vaults: {}, order: [] };

export function readWorkingFolders(section: unknown): WorkingFolders {
  if (!isRecord(section) || section["version"] !== 1 || !isRecord(section["vaults"])) {
    return emptyWorkingFolders;
  }
  const vaults: Record<string, string> = {};
  for (const [vaultId, folder] of Object.entries(section["vaults"] as JsonRecord)) {
    if (vaultId !== "" && typeof folder === "string") vaults[vaultId] = folder;
  }
  const stored = Array.isArray(section["order"]) ? section["order"] : [];
  const order = stored.filter(
    (id, i): id is string => typeof id === "string" && id in vaults && stored.indexOf(id) === i,
  );
  // Vaults missing from the order count as the oldest.
  const unordered = Object.keys(vaults).filter((id) => !order.includes(id));
  return trimWorkingFolders({ vaults, order: [...unordered, ...order] });
}

function trimWorkingFolders(folders: WorkingFolders): WorkingFolders {
  const order = folders.order.slice(Math.max(0, folders.order.length - maxWorkingFolderVaults));
  return { vaults: Object.fromEntries(order.map((id) => [id, folders.vaults[id] ?? ""])), order };
}

export function writeWorkingFolders(folders: WorkingFolders): Record<string, unknown> {
  return { version: 1, vaults: { ...folders.vaults }, order: [...folders.order] };
}

export function setWorkingFolder(
  folders: WorkingFolders,
  vaultId: string,
  folder: string,
): WorkingFolders {
  return trimWorkingFolders({
    vaults: { ...folders.vaults, [vaultId]: folder },
    order: [...folders.order.filter((id) => id !== vaultId), vaultId],
  });
}
