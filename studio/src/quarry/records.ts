// The catalogue's records as the Studio reads them: every field checked, a record missing a
// required field is not a record at all.

import { isRecord, readFiniteNumber, readNonEmptyString, readString } from "../shell/fields";

export interface Labelled {
  readonly key: string;
  readonly label: string;
}

export interface QuarryItem {
  readonly quarryKey: string;
  readonly title: string;
  readonly summary: string;
  readonly depth: Labelled;
  readonly type: Labelled;
  readonly subject: Labelled | null;
  readonly submenu: Labelled | null;
}

export interface MaterialSource {
  readonly sourceKey: string;
  readonly title: string;
  readonly url: string | null;
  readonly publisher: string | null;
}

export interface ItemMaterial {
  readonly quarryKey: string;
  readonly summary: string;
  readonly sources: readonly MaterialSource[];
}

export interface Submenu extends Labelled {
  readonly quarryCount: number;
}

export interface Subject extends Submenu {
  readonly submenus: readonly Submenu[];
}

export interface CatalogueCounts {
  readonly quarries: number;
  readonly subjects: number;
}

export interface QuarryPage {
  readonly total: number;
  readonly items: readonly QuarryItem[];
}

function readLabelled(value: unknown): Labelled | null {
  if (!isRecord(value)) return null;
  const key = readNonEmptyString(value["key"]);
  const label = readString(value["label"]);
  return key === undefined || label === undefined ? null : { key, label };
}

function readCount(value: unknown): number {
  const count = readFiniteNumber(value);
  return count === undefined ? 0 : Math.max(0, Math.floor(count));
}

function readList<T>(value: unknown, read: (entry: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  return value.map(read).filter((entry): entry is T => entry !== null);
}

export function readQuarryItem(value: unknown): QuarryItem | null {
  if (!isRecord(value)) return null;
  const quarryKey = readNonEmptyString(value["quarryKey"]);
  const title = readString(value["title"]);
  const depth = readLabelled(value["depth"]);
  const type = readLabelled(value["type"]);
  if (quarryKey === undefined || title === undefined || depth === null || type === null) {
    return null;
  }
  return {
    quarryKey,
    title,
    summary: readString(value["summary"]) ?? "",
    depth,
    type,
    subject: readLabelled(value["subject"]),
    submenu: readLabelled(value["submenu"]),
  };
}

function readSource(value: unknown): MaterialSource | null {
  if (!isRecord(value)) return null;
  const sourceKey = readNonEmptyString(value["sourceKey"]);
  const title = readString(value["title"]);
  if (sourceKey === undefined || title === undefined) return null;
  return {
    sourceKey,
    title,
    url: readNonEmptyString(value["url"]) ?? null,
    publisher: readNonEmptyString(value["publisher"]) ?? null,
  };
}

export function readItemMaterial(value: unknown): ItemMaterial | null {
  if (!isRecord(value)) return null;
  const quarryKey = readNonEmptyString(value["quarryKey"]);
  if (quarryKey === undefined) return null;
  return {
    quarryKey,
    summary: readString(value["summary"]) ?? "",
    sources: readList(value["sources"], readSource),
  };
}

function readSubmenu(value: unknown): Submenu | null {
  const labelled = readLabelled(value);
  if (labelled === null || !isRecord(value)) return null;
  return { ...labelled, quarryCount: readCount(value["quarryCount"]) };
}

export function readSubject(value: unknown): Subject | null {
  const submenu = readSubmenu(value);
  if (submenu === null || !isRecord(value)) return null;
  return { ...submenu, submenus: readList(value["submenus"], readSubmenu) };
}

export function readCounts(value: unknown): CatalogueCounts | null {
  if (!isRecord(value) || !isRecord(value["counts"])) return null;
  const counts = value["counts"];
  return { quarries: readCount(counts["quarries"]), subjects: readCount(counts["subjects"]) };
}

export function readSubjects(value: unknown): Subject[] | null {
  return isRecord(value) && Array.isArray(value["subjects"])
    ? readList(value["subjects"], readSubject)
    : null;
}

export function readQuarryPage(value: unknown): QuarryPage | null {
  if (!isRecord(value) || !Array.isArray(value["items"])) return null;
  return { total: readCount(value["total"]), items: readList(value["items"], readQuarryItem) };
}

/** The drawn item of a discover answer: the item, null for none, undefined when unreadable. */
export function readDrawn(value: unknown): QuarryItem | null | undefined {
  if (!isRecord(value)) return undefined;
  const quarry = value["quarry"];
  if (quarry === null || quarry === undefined) return null;
  return readQuarryItem(quarry) ?? undefined;
}
