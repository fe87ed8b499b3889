import { describe, expect, it } from "vitest";
import {
  accentPalette,
  contrastRatio,
  darkPage,
  lightPage,
  mix,
  parseHex,
  relativeLuminance,
  rgbToHsl,
  spectrumColor,
  spectrumStops,
  toHex,
} from "./accent";
import { glassMaterial } from "./glass";

describe("the accent spectrum", () => {
  it("gives each stop's own colour at its position", () => {
    for (const [position, hex] of spectrumStops) expect(toHex(spectrumColor(position))).toBe(hex);
  });

  it.each([
    [0.03, "#ffeeeb"], // halfway between #ffffff and #ffdcd6, channels rounded half up
    [0.96, "#42143b"], // halfway between #7d2170 and #060606
    [-1, "#ffffff"],
    [2, "#060606"],
  ])("interpolates position %s to %s", (position, hex) => {
    expect(toHex(spectrumColor(position))).toBe(hex);
  });
});

describe("luminance and contrast", () => {
  it("follows the sRGB formula at its ends and thresholds", () => {
    expect(relativeLuminance(parseHex("#ffffff"))).toBe(1);
    expect(relativeLuminance(parseHex("#000000"))).toBe(0);
    // 10/255 lies below the linear threshold: 0.0392 / 12.92 for every channel.
    expect(relativeLuminance(parseHex("#0a0a0a"))).toBeCloseTo(10 / 255 / 12.92, 10);
    expect(contrastRatio(parseHex("#ffffff"), parseHex("#000000"))).toBe(21);
    expect(contrastRatio(parseHex("#777777"), parseHex("#777777"))).toBe(1);
  });
});

describe("the custom accent palette", () => {
  const positions = Array.from({ length: 99 }, (_, i) => (i + 1) / 100);

  it("puts light spectrum colours on a light page and dark ones on a dark page", () => {
    expect(accentPalette(0.02).base).toBe("light"); // near white
    expect(accentPalette(0.29).base).toBe("light"); // yellow
    expect(accentPalette(0.68).base).toBe("dark"); // deep blue
    expect(accentPalette(0.98).base).toBe("dark"); // near black
  });

  it("darkens or lightens the accent only as far as needed for a contrast of 3.5", () => {
    for (const position of positions) {
      const palette = accentPalette(position);
      const page = palette.base === "light" ? lightPage : darkPage;
      const accent = parseHex(palette.accent);
      expect(contrastRatio(accent, page)).toBeGreaterThanOrEqual(3.5);
      const spectrum = parseHex(palette.spectrum);
      const towards = palette.base === "light" ? parseHex("#000000") : parseHex("#ffffff");
      const steps = Array.from({ length: 21 }, (_, s) => toHex(mix(spectrum, towards, s / 20)));
      const index = steps.indexOf(palette.accent);
      expect(index).toBeGreaterThanOrEqual(0);
      for (const earlier of steps.slice(0, index)) {
        expect(contrastRatio(parseHex(earlier), page)).toBeLessThan(3.5);
      }
    }
  });

  it("derives the strong accent, focus, selection and inverse text from the accent", () => {
    for (const position of [0.1, 0.5, 0.8]) {
      const palette = accentPalette(position);
      const accent = parseHex(palette.accent);
      const towards = palette.base === "light" ? parseHex("#000000") : parseHex("#ffffff");
      expect(palette.accentStrong).toBe(toHex(mix(accent, towards, 0.14)));
      expect(palette.focus).toBe(palette.accent);
      const alpha = palette.base === "light" ? 0.16 : 0.28;
      expect(palette.selection).toBe(`rgba(${accent.r}, ${accent.g}, ${accent.b}, ${alpha})`);
      const white = contrastRatio(parseHex("#ffffff"), accent);
      const ink = contrastRatio(parseHex("#101318"), accent);
      expect(palette.inverseText).toBe(white >= ink ? "#ffffff" : "#101318");
    }
  });

  it("keeps an uncoloured spectrum colour's surfaces grey at its own lightness", () => {
    // The spectrum's end is a pure grey: no chroma, so only the lightness offsets apply.
    const palette = accentPalette(1);
    const l = rgbToHsl(parseHex(palette.spectrum)).l;
    const grey = (offset: number) => Math.round(Math.min(0.96, Math.max(0.04, l + offset)) * 255);
    expect(palette.surfaces.backdrop).toBe(toHex({ r: grey(0), g: grey(0), b: grey(0) }));
    expect(palette.surfaces.border).toBe(toHex({ r: grey(0.17), g: grey(0.17), b: grey(0.17) }));
  });

  it("moves a saturated colour's surfaces into the band of its base, keeping its hue", () => {
    const palette = accentPalette(0.15); // #f4544f: strongly coloured, dark base
    expect(palette.base).toBe("dark");
    const source = rgbToHsl(parseHex(palette.spectrum));
    const backdrop = rgbToHsl(parseHex(palette.surfaces.backdrop));
    expect(backdrop.l).toBeCloseTo(0.3, 2); // the top of the dark band
    expect(Math.abs(backdrop.h - source.h)).toBeLessThan(3);
    expect(backdrop.s).toBeCloseTo(Math.min(0.9, source.s * 0.5), 1);
    const raised = rgbToHsl(parseHex(palette.surfaces.surfaceRaised));
    expect(raised.l).toBeCloseTo(0.395, 2);
  });
});

describe("glass density", () => {
  it.each([
    [0, 0.11, 0.1],
    [1 / 3, 0.14, 0.18],
    [0.5, 0.155, 0.315],
    [2 / 3, 0.17, 0.45],
    [1, 0.195, 0.84],
    [-2, 0.11, 0.1],
    [Number.NaN, 0.11, 0.1],
  ])("density %s gives glass %s and scrim %s", (density, alpha, scrim) => {
    expect(glassMaterial(density)).toEqual({ alpha, scrim });
  });
});
