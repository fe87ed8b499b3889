// The preferences record: one JSON object in local storage that every feature keeps its
// settings in, one top-level section per feature. Storage may be missing or refuse writes;
// neither may ever stop the Studio, so every failure here falls back quietly.

import { isRecord } from "./fields";

export const preferencesKey = "tavo.desktop.preferences.v1";

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export type PreferencesRecord = { readonly version: 1 } & Readonly<Record<string, unknown>>;

/** Local storage of the page, or null when the page has none or refuses to hand it out. */
export function pageStorage(): KeyValueStorage | null {
  try {
    return typeof window !== "undefined" && window.localStorage ? window.localStorage : null;
  } catch {
    return null;
  }
}

export function readPreferences(storage: KeyValueStorage | null): PreferencesRecord {
  const empty: PreferencesRecord = { version: 1 };
  if (storage === null) return empty;
  let text: string | null;
  try {
    text = storage.getItem(preferencesKey);
  } catch {
    return empty;
  }
  if (text === null) return empty;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return empty;
  }
  if (!isRecord(value) || value["version"] !== 1) return empty;
  return value as PreferencesRecord;
}

/** One feature's view of the record: it reads and replaces only its own section. */
export class Preferences {
  constructor(private readonly storage: KeyValueStorage | null) {}

  readSection(name: string): unknown {
    return readPreferences(this.storage)[name];
  }

  /** Replaces one section; `undefined` removes it. Other sections are written back untouched. */
  writeSection(name: string, value: unknown): void {
    if (this.storage === null) return;
    const record: Record<string, unknown> = { ...readPreferences(this.storage) };
    if (value === undefined) delete record[name];
    else record[name] = value;
    record["version"] = 1;
    try {
      this.storage.setItem(preferencesKey, JSON.stringify(record));
    } catch {
      // A full or refused storage only loses the setting; the Studio carries on.
    }
  }
}

/** A storage held in memory, for a page without local storage and for tests. */
export class MemoryStorage implements KeyValueStorage {
  private readonly values = new Map<string, string>();
  getItem(key: string): string | null {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.values.set(key, value);
  }
}
