// Glass density: one number the writer moves, mapped onto four tiers of translucency so that the
// glassy theme stays readable over any desktop.

import { clamp } from "./fields";

export const glassTiers = [
  { name: "clear", alpha: 0.11, scrim: 0.1 },
  { name: "normal", alpha: 0.14, scrim: 0.18 },
  { name: "protective", alpha: 0.17, scrim: 0.45 },
  { name: "strong", alpha: 0.195, scrim: 0.84 },
] as const;

export interface GlassMaterial {
  readonly alpha: number;
  readonly scrim: number;
}

const threeDecimals = (n: number) => Math.round(n * 1000) / 1000;

export function glassMaterial(density: number): GlassMaterial {
  const x = clamp(Number.isFinite(density) ? density : 0, 0, 1) * (glassTiers.length - 1);
  const index = Math.min(Math.floor(x), glassTiers.length - 2);
  const t = x - index;
  const from = glassTiers[index]!;
  const to = glassTiers[index + 1]!;
  return {
    alpha: threeDecimals(from.alpha + (to.alpha - from.alpha) * t),
    scrim: threeDecimals(from.scrim + (to.scrim - from.scrim) * t),
  };
}
