// The shuffle shown while a spin runs: titles drawn from a pool fetched at a random offset of the
// current scope, never the same title twice in a row.

import { shufflePoolLimit } from "./catalogue-client";

export type RandomSource = () => number;

/** Where the pool starts: a random offset in 0..max(0, total - pool size). */
export function shuffleOffset(total: number, random: RandomSource = Math.random): number {
  const last = Math.max(0, Math.floor(total) - shufflePoolLimit);
  return Math.min(last, Math.floor(random() * (last + 1)));
}

/**
 * The next title to show: a random pool title other than the one shown now. A pool holding only
 * that title shows it again; an empty pool shows nothing.
 */
export function nextShuffleTitle(
  pool: readonly string[],
  previous: string | null,
  random: RandomSource = Math.random,
): string | null {
  const choices = pool.filter((title) => title !== previous);
  if (choices.length === 0) return pool.length > 0 ? (pool[0] ?? null) : null;
  const index = Math.min(choices.length - 1, Math.floor(random() * choices.length));
  return choices[index] ?? null;
}
