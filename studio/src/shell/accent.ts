// The custom accent: a position on a colour spectrum becomes an accent with enough contrast
// against its page, and a family of surface colours tinted by it. Pure colour arithmetic.

import { clamp } from "./fields";

export interface Rgb {
  readonly r: number;
  readonly g: number;
  readonly b: number;
}

export const spectrumStops: readonly (readonly [number, string])[] = [
  [0, "#ffffff"],
  [0.06, "#ffdcd6"],
  [0.15, "#f4544f"],
  [0.22, "#ff9a34"],
  [0.29, "#ffd83c"],
  [0.36, "#b6df4c"],
  [0.44, "#45c56d"],
  [0.52, "#2ecfc1"],
  [0.6, "#3aa4ef"],
  [0.68, "#4a5cf0"],
  [0.76, "#8b45e8"],
  [0.84, "#d445d8"],
  [0.92, "#7d2170"],
  [1, "#060606"],
];

export const black: Rgb = { r: 0, g: 0, b: 0 };
export const white: Rgb = { r: 255, g: 255, b: 255 };
export const lightPage: Rgb = parseHex("#fbfcfe");
export const darkPage: Rgb = parseHex("#0b0b0b");
const inverseDark: Rgb = parseHex("#101318");

export const lightBaseLuminance = 0.32;
export const minimumAccentContrast = 3.5;
export const accentMixSteps = 20;
export const strongMix = 0.14;

export function parseHex(hex: string): Rgb {
  const value = Number.parseInt(hex.slice(1), 16);
  return { r: (value >> 16) & 255, g: (value >> 8) & 255, b: value & 255 };
}

export function toHex(color: Rgb): string {
  const part = (n: number) => clamp(Math.round(n), 0, 255).toString(16).padStart(2, "0");
  return `#${part(color.r)}${part(color.g)}${part(color.b)}`;
}

export function rgba(color: Rgb, alpha: number): string {
  return `rgba(${color.r}, ${color.g}, ${color.b}, ${alpha})`;
}

/** Linear interpolation between the two enclosing stops, each channel rounded. */
export function spectrumColor(position: number): Rgb {
  const p = clamp(Number.isFinite(position) ? position : 0, 0, 1);
  for (let i = 1; i < spectrumStops.length; i += 1) {
    const [toPos, toHexText] = spectrumStops[i]!;
    const [fromPos, fromHexText] = spectrumStops[i - 1]!;
    if (p <= toPos) {
      const t = toPos === fromPos ? 0 : (p - fromPos) / (toPos - fromPos);
      return mix(parseHex(fromHexText), parseHex(toHexText), t);
    }
  }
  return parseHex(spectrumStops[spectrumStops.length - 1]![1]);
}

/** `from` moved the fraction `t` of the way to `to`, channels rounded. */
export function mix(from: Rgb, to: Rgb, t: number): Rgb {
  return {
    r: Math.round(from.r + (to.r - from.r) * t),
    g: Math.round(from.g + (to.g - from.g) * t),
    b: Math.round(from.b + (to.b - from.b) * t),
  };
}

function linearChannel(channel: number): number {
  const c = channel / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

export function relativeLuminance(color: Rgb): number {
  return (
    0.2126 * linearChannel(color.r) +
    0.7152 * linearChannel(color.g) +
    0.0722 * linearChannel(color.b)
  );
}

export function contrastRatio(a: Rgb, b: Rgb): number {
  const la = relativeLuminance(a);
  const lb = relativeLuminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

export type AccentBase = "light" | "dark";

export interface Hsl {
  /** Degrees, 0..360. */
  readonly h: number;
  readonly s: number;
  readonly l: number;
}

export function rgbToHsl(color: Rgb): Hsl {
  const r = color.r / 255;
  const g = color.g / 255;
  const b = color.b / 255;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  const d = max - min;
  if (d === 0) return { h: 0, s: 0, l };
  const s = d / (1 - Math.abs(2 * l - 1));
  let h: number;
  if (max === r) h = ((g - b) / d) % 6;
  else if (max === g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  h *= 60;
  if (h < 0) h += 360;
  return { h, s, l };
}

export function hslToRgb({ h, s, l }: Hsl): Rgb {
  const c = (1 - Math.abs(2 * l - 1)) * s;
  const x = c * (1 - Math.abs(((h / 60) % 2) - 1));
  const m = l - c / 2;
  const [r, g, b] =
    h < 60
      ? [c, x, 0]
      : h < 120
        ? [x, c, 0]
        : h < 180
          ? [0, c, x]
          : h < 240
            ? [0, x, c]
            : h < 300
              ? [x, 0, c]
              : [c, 0, x];
  return {
    r: Math.round((r + m) * 255),
    g: Math.round((g + m) * 255),
    b: Math.round((b + m) * 255),
  };
}

export const surfaceNames = [
  "backdrop",
  "surface",
  "surfaceDocument",
  "surfaceRaised",
  "surfaceControl",
  "hover",
  "active",
  "selected",
  "border",
  "borderSoft",
  "divider",
] as const;
export type SurfaceName = (typeof surfaceNames)[number];

/** Saturation factor and lightness offset of each surface, per base. */
export const surfaceRecipes: Record<AccentBase, Record<SurfaceName, readonly [number, number]>> = {
  light: {
    backdrop: [0.55, 0],
    surface: [0.5, 0.07],
    surfaceDocument: [0.3, 0.17],
    surfaceRaised: [0.36, 0.125],
    surfaceControl: [0.52, 0.045],
    hover: [0.55, 0.04],
    active: [0.57, 0.015],
    selected: [0.57, 0.03],
    border: [0.45, -0.14],
    borderSoft: [0.42, -0.06],
    divider: [0.42, -0.09],
  },
  dark: {
    backdrop: [0.5, 0],
    surface: [0.46, 0.055],
    surfaceDocument: [0.4, 0.02],
    surfaceRaised: [0.46, 0.095],
    surfaceControl: [0.46, 0.035],
    hover: [0.5, 0.08],
    active: [0.5, 0.11],
    selected: [0.54, 0.095],
    border: [0.38, 0.17],
    borderSoft: [0.38, 0.09],
    divider: [0.38, 0.12],
  },
};

export const surfaceVariables: Record<SurfaceName, string> = {
  backdrop: "--studio-backdrop",
  surface: "--studio-surface",
  surfaceDocument: "--studio-surface-document",
  surfaceRaised: "--studio-surface-raised",
  surfaceControl: "--studio-surface-control",
  hover: "--studio-surface-hover",
  active: "--studio-surface-active",
  selected: "--studio-surface-selected",
  border: "--studio-border",
  borderSoft: "--studio-border-soft",
  divider: "--studio-divider",
};

const lightnessBands: Record<AccentBase, readonly [number, number]> = {
  light: [0.62, 0.78],
  dark: [0.19, 0.3],
};

export function deriveSurfaces(spectrum: Rgb, base: AccentBase): Record<SurfaceName, string> {
  const { h, s: saturation, l } = rgbToHsl(spectrum);
  const chroma =
    (Math.max(spectrum.r, spectrum.g, spectrum.b) - Math.min(spectrum.r, spectrum.g, spectrum.b)) /
    255;
  const strength = Math.min(1, chroma / 0.35);
  const [low, high] = lightnessBands[base];
  const centre = l + (clamp(l, low, high) - l) * strength;
  const result = {} as Record<SurfaceName, string>;
  for (const name of surfaceNames) {
    const [factor, offset] = surfaceRecipes[base][name];
    result[name] = toHex(
      hslToRgb({
        h,
        s: Math.min(0.9, saturation * factor * strength),
        l: clamp(centre + offset, 0.04, 0.96),
      }),
    );
  }
  return result;
}

export interface AccentPalette {
  readonly base: AccentBase;
  readonly spectrum: string;
  readonly accent: string;
  readonly accentStrong: string;
  readonly focus: string;
  readonly selection: string;
  readonly inverseText: string;
  readonly surfaces: Record<SurfaceName, string>;
}

export function accentPalette(position: number): AccentPalette {
  const spectrum = spectrumColor(position);
  const base: AccentBase = relativeLuminance(spectrum) >= lightBaseLuminance ? "light" : "dark";
  const page = base === "light" ? lightPage : darkPage;
  const towards = relativeLuminance(page) > 0.5 ? black : white;
  let accent = spectrum;
  for (let step = 0; step <= accentMixSteps; step += 1) {
    accent = mix(spectrum, towards, step / accentMixSteps);
    if (contrastRatio(accent, page) >= minimumAccentContrast) break;
  }
  const strong = mix(accent, base === "light" ? black : white, strongMix);
  const inverse =
    contrastRatio(white, accent) >= contrastRatio(inverseDark, accent) ? white : inverseDark;
  return {
    base,
    spectrum: toHex(spectrum),
    accent: toHex(accent),
    accentStrong: toHex(strong),
    focus: toHex(accent),
    selection: rgba(accent, base === "light" ? 0.16 : 0.28),
    inverseText: toHex(inverse),
    surfaces: deriveSurfaces(spectrum, base),
  };
}
