// The Quarry settings kept in the web view's local storage under "tavo-quarry": each mode's
// default duration in minutes and whether the sounds are muted. Read field by field; minutes are
// rounded and clamped to their mode's range on every read.

import { clamp, isRecord, readBoolean, readFiniteNumber } from "../shell/fields";

export const quarrySettingsKey = "tavo-quarry";

export type SessionMode = "spot" | "deep";
export const sessionModes: readonly SessionMode[] = ["spot", "deep"];

export const minuteRanges: Readonly<Record<SessionMode, { min: number; max: number }>> = {
  spot: { min: 1, max: 10 },
  deep: { min: 1, max: 60 },
};

export interface QuarrySettings {
  readonly spotDefault: number;
  readonly deepDefault: number;
  readonly muted: boolean;
}

export const defaultQuarrySettings: QuarrySettings = {
  spotDefault: 3,
  deepDefault: 30,
  muted: false,
};

/** A duration for the mode: rounded to whole minutes and kept inside the mode's range. */
export function clampMinutes(mode: SessionMode, value: number): number {
  const range = minuteRanges[mode];
  return clamp(Math.round(value), range.min, range.max);
}

function minutesOr(mode: SessionMode, value: unknown, fallback: number): number {
  const number = readFiniteNumber(value);
  return number === undefined ? fallback : clampMinutes(mode, number);
}

export function parseQuarrySettings(text: string | null): QuarrySettings {
  let value: unknown = null;
  try {
    value = text === null ? null : JSON.parse(text);
  } catch {
    value = null;
  }
  if (!isRecord(value)) return defaultQuarrySettings;
  return {
    spotDefault: minutesOr("spot", value["spotDefault"], defaultQuarrySettings.spotDefault),
    deepDefault: minutesOr("deep", value["deepDefault"], defaultQuarrySettings.deepDefault),
    muted: readBoolean(value["muted"]) ?? defaultQuarrySettings.muted,
  };
}

export type SettingsStorage = Pick<Storage, "getItem" | "setItem">;

function browserStorage(): SettingsStorage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export function readQuarrySettings(storage = browserStorage()): QuarrySettings {
  try {
    return parseQuarrySettings(storage?.getItem(quarrySettingsKey) ?? null);
  } catch {
    return defaultQuarrySettings;
  }
}

/** Stores the settings; a refused storage keeps them for this window only. */
export function writeQuarrySettings(settings: QuarrySettings, storage = browserStorage()): void {
  try {
    storage?.setItem(quarrySettingsKey, JSON.stringify(settings));
  } catch {
    // Nothing to do: the session goes on with the values it has.
  }
}

export function defaultMinutes(settings: QuarrySettings, mode: SessionMode): number {
  return mode === "spot" ? settings.spotDefault : settings.deepDefault;
}

export function withDefaultMinutes(
  settings: QuarrySettings,
  mode: SessionMode,
  minutes: number,
): QuarrySettings {
  const value = clampMinutes(mode, minutes);
  return mode === "spot"
    ? { ...settings, spotDefault: value }
    : { ...settings, deepDefault: value };
}
