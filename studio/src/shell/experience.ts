// The `experience` and `editorPresentation` preference sections: how the Studio looks and how the
// editor sets text. Each field is read on its own, so one bad value never costs the others.

import {
  clamp,
  isRecord,
  readBoolean,
  readFiniteNumber,
  readOneOf,
  type JsonRecord,
} from "./fields";

export const appearanceModes = ["light", "dark", "beige", "glassy", "custom", "system"] as const;
export type AppearanceMode = (typeof appearanceModes)[number];

export const presetThemes = ["light", "dark", "beige", "glassy"] as const;
export type Theme = (typeof presetThemes)[number];

export const reducedMotionChoices = ["system", "reduce", "full"] as const;
export type ReducedMotionChoice = (typeof reducedMotionChoices)[number];

export const interfaceSizes = ["smaller", "default", "larger", "largest"] as const;
export type InterfaceSize = (typeof interfaceSizes)[number];

export const interfaceFonts = ["Inter", "System", "Serif", "Monospace"] as const;
export type InterfaceFont = (typeof interfaceFonts)[number];

export const interfaceSizeDetails: Record<
  InterfaceSize,
  { label: string; detail: string; scale: number }
> = {
  smaller: { label: "Smaller", detail: "More content", scale: 0.9 },
  default: { label: "Default", detail: "Balanced", scale: 1 },
  larger: { label: "Larger", detail: "Bigger text", scale: 1.12 },
  largest: { label: "Largest", detail: "Biggest text", scale: 1.25 },
};

export const interfaceFontStacks: Record<InterfaceFont, string> = {
  Inter: 'Inter, system-ui, -apple-system, "Segoe UI", sans-serif',
  System: 'system-ui, -apple-system, "Segoe UI", sans-serif',
  Serif: '"Iowan Old Style", Palatino, Georgia, serif',
  Monospace: 'ui-monospace, "SF Mono", Menlo, Consolas, monospace',
};

export interface Experience {
  readonly appearanceMode: AppearanceMode;
  readonly accentPosition: number;
  readonly glassDensity: number;
  readonly reducedMotion: ReducedMotionChoice;
  readonly reducedStimulation: boolean;
  readonly caretBlink: boolean;
  readonly typewriterScroll: boolean;
  readonly interfaceSize: InterfaceSize;
  readonly fontFamily: InterfaceFont;
}

export const experienceSectionName = "experience";
export const editorPresentationSectionName = "editorPresentation";

export const customLightEdge = 0.001;
export const customDarkEdge = 0.999;

/** A custom accent at either end of the spectrum is simply the light or dark preset. */
export function normaliseCustomMode(mode: AppearanceMode, position: number): AppearanceMode {
  if (mode !== "custom") return mode;
  if (position <= customLightEdge) return "light";
  if (position >= customDarkEdge) return "dark";
  return "custom";
}

function readUnit(value: unknown, fallback: number): number {
  if (typeof value !== "number") return fallback;
  return Number.isFinite(value) ? clamp(value, 0, 1) : 0;
}

export function readExperience(section: unknown): Experience {
  const s: JsonRecord = isRecord(section) ? section : {};
  const rawMode = "appearanceMode" in s ? s["appearanceMode"] : s["theme"];
  const storedMode = readOneOf(rawMode, appearanceModes) ?? "system";
  const accentPosition = readUnit(s["accentPosition"], storedMode === "dark" ? 1 : 0);
  return {
    appearanceMode: normaliseCustomMode(storedMode, accentPosition),
    accentPosition,
    glassDensity: readUnit(s["glassDensity"], 1),
    reducedMotion: readOneOf(s["reducedMotion"], reducedMotionChoices) ?? "system",
    reducedStimulation: readBoolean(s["reducedStimulation"]) ?? false,
    caretBlink: readBoolean(s["caretBlink"]) ?? true,
    typewriterScroll: readBoolean(s["typewriterScroll"]) ?? false,
    interfaceSize: readOneOf(s["interfaceSize"], interfaceSizes) ?? "default",
    fontFamily: readOneOf(s["fontFamily"], interfaceFonts) ?? "Inter",
  };
}

export const defaultExperience: Experience = readExperience(undefined);

// --- Editor presentation -----------------------------------------------------------------------

export const editorFonts = ["default", "system", "serif", "scholarly", "sans", "mono"] as const;
export type EditorFont = (typeof editorFonts)[number];

/** Label and font stack; `null` stacks follow the document or interface font. */
export const editorFontDetails: Record<EditorFont, { label: string; stack: string | null }> = {
  default: { label: "Default", stack: null },
  system: { label: "System", stack: null },
  serif: { label: "Serif", stack: "Georgia, 'Times New Roman', serif" },
  scholarly: { label: "Book serif", stack: "Palatino, 'Palatino Linotype', 'Noto Serif', serif" },
  sans: { label: "Sans", stack: "Arial, Helvetica, sans-serif" },
  mono: { label: "Mono", stack: interfaceFontStacks.Monospace },
};

export const editorFontSizeRange = { min: 12, max: 32, default: 15 } as const;

export interface EditorPresentation {
  readonly fontFamily: EditorFont;
  readonly fontSize: number;
  readonly lineNumbers: boolean;
}

export function readEditorPresentation(section: unknown): EditorPresentation {
  const s: JsonRecord = isRecord(section) ? section : {};
  const size = readFiniteNumber(s["fontSize"]);
  return {
    fontFamily: readOneOf(s["fontFamily"], editorFonts) ?? "default",
    fontSize:
      size === undefined
        ? editorFontSizeRange.default
        : clamp(size, editorFontSizeRange.min, editorFontSizeRange.max),
    lineNumbers: s["lineNumbers"] === true,
  };
}
