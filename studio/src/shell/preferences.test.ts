import { describe, expect, it } from "vitest";
import {
  MemoryStorage,
  Preferences,
  preferencesKey,
  readPreferences,
  type KeyValueStorage,
} from "./preferences";

function storageWith(text: string | null): MemoryStorage {
  const storage = new MemoryStorage();
  if (text !== null) storage.setItem(preferencesKey, text);
  return storage;
}

const throwingStorage: KeyValueStorage = {
  getItem() {
    throw new Error("storage is disabled");
  },
  setItem() {
    throw new Error("quota exceeded");
  },
};

describe("reading the preferences record", () => {
  it.each([
    ["the key is absent", null],
    ["the text does not parse", "{not json"],
    ["the value is not an object", "[1, 2]"],
    ["the value is null", "null"],
    ["version is missing", JSON.stringify({ shell: { a: 1 } })],
    ["version is 2", JSON.stringify({ version: 2, shell: { a: 1 } })],
    ["version is the text 1", JSON.stringify({ version: "1", shell: { a: 1 } })],
  ])("reads as an empty record when %s", (_case, text) => {
    expect(readPreferences(storageWith(text))).toEqual({ version: 1 });
  });

  it("reads as an empty record without storage or when storage throws", () => {
    expect(readPreferences(null)).toEqual({ version: 1 });
    expect(readPreferences(throwingStorage)).toEqual({ version: 1 });
  });

  it("keeps every section of a version 1 record", () => {
    const record = { version: 1, shell: { version: 2 }, experience: { appearanceMode: "dark" } };
    expect(readPreferences(storageWith(JSON.stringify(record)))).toEqual(record);
  });
});

describe("writing one section", () => {
  it("replaces only that section and keeps the others", () => {
    const storage = storageWith(JSON.stringify({ version: 1, shell: 1, recency: { a: 1 } }));
    new Preferences(storage).writeSection("shell", { version: 2 });
    expect(JSON.parse(storage.getItem(preferencesKey) ?? "")).toEqual({
      version: 1,
      shell: { version: 2 },
      recency: { a: 1 },
    });
  });

  it("replaces a record of another version with a fresh one holding the section", () => {
    const storage = storageWith(JSON.stringify({ version: 2, shell: "old", other: true }));
    new Preferences(storage).writeSection("experience", { appearanceMode: "beige" });
    expect(JSON.parse(storage.getItem(preferencesKey) ?? "")).toEqual({
      version: 1,
      experience: { appearanceMode: "beige" },
    });
  });

  it("removes a section written as undefined", () => {
    const storage = storageWith(JSON.stringify({ version: 1, lastVault: { root: "/a" } }));
    new Preferences(storage).writeSection("lastVault", undefined);
    expect(JSON.parse(storage.getItem(preferencesKey) ?? "")).toEqual({ version: 1 });
  });

  it("ignores storage failures without throwing", () => {
    const preferences = new Preferences(throwingStorage);
    expect(() => preferences.writeSection("shell", {})).not.toThrow();
    expect(preferences.readSection("shell")).toBeUndefined();
    expect(() => new Preferences(null).writeSection("shell", {})).not.toThrow();
  });
});
