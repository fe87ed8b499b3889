import { describe, expect, it } from "vitest";
import {
  defaultQuarrySettings,
  parseQuarrySettings,
  quarrySettingsKey,
  readQuarrySettings,
  withDefaultMinutes,
  writeQuarrySettings,
} from "./settings";

describe("Quarry settings", () => {
  it.each([
    ["missing", null, defaultQuarrySettings],
    ["not JSON", "{", defaultQuarrySettings],
    ["not an object", "[3]", defaultQuarrySettings],
    [
      "in range",
      '{"spotDefault":5,"deepDefault":45,"muted":true}',
      { spotDefault: 5, deepDefault: 45, muted: true },
    ],
    [
      "rounded",
      '{"spotDefault":2.5,"deepDefault":12.4}',
      { spotDefault: 3, deepDefault: 12, muted: false },
    ],
    [
      "clamped high",
      '{"spotDefault":11,"deepDefault":600}',
      { spotDefault: 10, deepDefault: 60, muted: false },
    ],
    [
      "clamped low",
      '{"spotDefault":0,"deepDefault":-4}',
      { spotDefault: 1, deepDefault: 1, muted: false },
    ],
    [
      "rounded to zero, then clamped",
      '{"spotDefault":0.4}',
      { spotDefault: 1, deepDefault: 30, muted: false },
    ],
    [
      "wrong types fall back per field",
      '{"spotDefault":"7","deepDefault":null,"muted":"yes"}',
      defaultQuarrySettings,
    ],
    [
      "mixed fields",
      '{"spotDefault":"x","deepDefault":59.6,"muted":true}',
      { spotDefault: 3, deepDefault: 60, muted: true },
    ],
  ])("reads %s", (_name, text, expected) => {
    expect(parseQuarrySettings(text)).toEqual(expected);
  });

  it("stores a changed default under its key and reads it back clamped", () => {
    const stored = new Map<string, string>();
    const storage = {
      getItem: (key: string) => stored.get(key) ?? null,
      setItem: (key: string, value: string) => void stored.set(key, value),
    };
    writeQuarrySettings(withDefaultMinutes(defaultQuarrySettings, "spot", 14), storage);
    expect(JSON.parse(stored.get(quarrySettingsKey) ?? "")).toEqual({
      spotDefault: 10,
      deepDefault: 30,
      muted: false,
    });
    stored.set(quarrySettingsKey, '{"spotDefault":99}');
    expect(readQuarrySettings(storage).spotDefault).toBe(10);
  });

  it("keeps working when the storage refuses", () => {
    const refusing = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
    };
    expect(readQuarrySettings(refusing)).toEqual(defaultQuarrySettings);
    expect(() => writeQuarrySettings(defaultQuarrySettings, refusing)).not.toThrow();
  });
});
