// Card and connection colours: the six presets by number, or "#" and six hexadecimal digits.
// Any other stored value stays in the file but is drawn as if no colour were set.

import { colorTexts } from "../messages";

const hexColor = /^#[0-9a-fA-F]{6}$/;

export function isPresetColor(value: string): boolean {
  return /^[1-6]$/.test(value);
}

/** Whether the writer may set this value as a colour. */
export function isSettableColor(value: string): boolean {
  return isPresetColor(value) || hexColor.test(value);
}

/** The colour a card or connection is drawn in, or null for the default look. */
export function drawnColor(value: string | undefined): string | null {
  if (value === undefined) return null;
  if (hexColor.test(value)) return value.toLowerCase();
  return colorTexts.presets.find((preset) => preset.value === value)?.hex ?? null;
}
