// Appearance resolution: the writer's choices plus the system's colour scheme and motion setting
// become one resolved appearance, which is then written onto the document element as attributes
// and style variables that the style sheets read.

import { accentPalette, surfaceNames, surfaceVariables, type AccentPalette } from "./accent";
import {
  interfaceFontStacks,
  interfaceSizeDetails,
  normaliseCustomMode,
  type Experience,
  type InterfaceSize,
  type Theme,
} from "./experience";
import { glassMaterial, type GlassMaterial } from "./glass";
import { densityPercent } from "./layout-rules";

export interface SystemPreferences {
  readonly prefersDark: boolean;
  readonly prefersReducedMotion: boolean;
}

export interface ResolvedAppearance {
  readonly theme: Theme;
  /** The position on the spectrum after resolution (1 or 0 for a system choice). */
  readonly accentPosition: number;
  readonly custom: AccentPalette | null;
  readonly glass: GlassMaterial | null;
  readonly reducedMotion: boolean;
  readonly reducedStimulation: boolean;
  readonly caretBlink: boolean;
  readonly interfaceSize: InterfaceSize;
  readonly interfaceScale: number;
  readonly fontStack: string;
}

export function resolveAppearance(
  experience: Experience,
  system: SystemPreferences,
): ResolvedAppearance {
  let theme: Theme;
  let accentPosition = experience.accentPosition;
  let custom: AccentPalette | null = null;
  const mode = normaliseCustomMode(experience.appearanceMode, accentPosition);
  if (mode === "system") {
    theme = system.prefersDark ? "dark" : "light";
    accentPosition = system.prefersDark ? 1 : 0;
  } else if (mode === "custom") {
    custom = accentPalette(accentPosition);
    theme = custom.base;
  } else {
    theme = mode;
  }
  const reducedMotion = system.prefersReducedMotion || experience.reducedMotion === "reduce";
  const size = interfaceSizeDetails[experience.interfaceSize];
  return {
    theme,
    accentPosition,
    custom,
    glass: theme === "glassy" ? glassMaterial(experience.glassDensity) : null,
    reducedMotion,
    reducedStimulation: experience.reducedStimulation,
    caretBlink: experience.caretBlink && !reducedMotion,
    interfaceSize: experience.interfaceSize,
    interfaceScale: size.scale,
    fontStack: interfaceFontStacks[experience.fontFamily],
  };
}

const accentVariables = [
  "--tavo-accent",
  "--tavo-accent-strong",
  "--interactive-focus",
  "--selection-background",
  "--text-inverse",
] as const;

function setOrRemoveAttribute(element: HTMLElement, name: string, value: string | null): void {
  if (value === null) element.removeAttribute(name);
  else element.setAttribute(name, value);
}

/** Writes the resolved appearance onto the document element. */
export function applyAppearance(element: HTMLElement, resolved: ResolvedAppearance): void {
  const style = element.style;
  element.setAttribute("data-theme", resolved.theme);
  setOrRemoveAttribute(element, "data-appearance", resolved.custom ? "custom" : null);
  setOrRemoveAttribute(element, "data-motion", resolved.reducedMotion ? "reduced" : null);
  setOrRemoveAttribute(element, "data-stimulation", resolved.reducedStimulation ? "reduced" : null);
  element.setAttribute("data-interface-size", resolved.interfaceSize);
  style.setProperty("--interface-scale", String(resolved.interfaceScale));
  style.setProperty("--font-ui", resolved.fontStack);
  style.setProperty("zoom", String(resolved.interfaceScale));

  const custom = resolved.custom;
  if (custom === null) {
    for (const name of accentVariables) style.removeProperty(name);
  } else {
    style.setProperty("--tavo-accent", custom.accent);
    style.setProperty("--tavo-accent-strong", custom.accentStrong);
    style.setProperty("--interactive-focus", custom.focus);
    style.setProperty("--selection-background", custom.selection);
    style.setProperty("--text-inverse", custom.inverseText);
  }
  // Custom surfaces apply outside the glassy theme only; without a custom accent they are removed
  // so that the theme's own style sheet applies.
  for (const name of surfaceNames) {
    const variable = surfaceVariables[name];
    if (custom !== null && resolved.theme !== "glassy")
      style.setProperty(variable, custom.surfaces[name]);
    else style.removeProperty(variable);
  }
  if (resolved.glass === null) {
    style.removeProperty("--studio-glass-alpha");
    style.removeProperty("--studio-glass-scrim");
  } else {
    style.setProperty("--studio-glass-alpha", String(resolved.glass.alpha));
    style.setProperty("--studio-glass-scrim", String(resolved.glass.scrim));
  }
}

/** The status line of the appearance popup. */
export function appearanceStatus(
  experience: Experience,
  resolved: ResolvedAppearance,
  texts: {
    glassDensity: (percent: number) => string;
    customAccent: (hex: string) => string;
    lightTheme: string;
    darkTheme: string;
    preset: (mode: string) => string;
  },
): string {
  if (resolved.theme === "glassy") {
    return texts.glassDensity(densityPercent(experience.glassDensity));
  }
  if (resolved.custom !== null) return texts.customAccent(resolved.custom.accent);
  const mode = normaliseCustomMode(experience.appearanceMode, experience.accentPosition);
  if (mode === "light" || (mode === "system" && resolved.theme === "light"))
    return texts.lightTheme;
  if (mode === "dark" || (mode === "system" && resolved.theme === "dark")) return texts.darkTheme;
  return texts.preset(mode.charAt(0).toUpperCase() + mode.slice(1));
}
