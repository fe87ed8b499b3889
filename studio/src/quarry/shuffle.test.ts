import { describe, expect, it } from "vitest";
import { nextShuffleTitle, shuffleOffset } from "./shuffle";

/** A small deterministic generator, so a failure can be replayed. */
function seeded(seed: number): () => number {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

describe("the spin's shuffle", () => {
  it("never shows the same title twice in a row, and draws only pool titles", () => {
    for (const pool of [
      ["a", "b"],
      ["a", "b", "c", "d", "e"],
      ["a", "a", "b"],
    ]) {
      const random = seeded(pool.length);
      let previous: string | null = null;
      const seen = new Set<string>();
      for (let i = 0; i < 200; i += 1) {
        const next = nextShuffleTitle(pool, previous, random);
        expect(next).not.toBe(previous);
        expect(pool).toContain(next);
        seen.add(next ?? "");
        previous = next;
      }
      expect(seen).toEqual(new Set(pool));
    }
  });

  it("avoids the previous title even when the generator keeps pointing at it", () => {
    const pool = ["first", "second", "third"];
    expect(nextShuffleTitle(pool, "first", () => 0)).toBe("second");
    expect(nextShuffleTitle(pool, "third", () => 0.9999)).toBe("second");
  });

  it.each([
    [[], null, null],
    [[], "x", null],
    [["only"], "only", "only"],
    [["only"], null, "only"],
  ] as const)("pool %j after %s shows %s", (pool, previous, expected) => {
    expect(nextShuffleTitle(pool, previous, () => 0.5)).toBe(expected);
  });

  it.each([
    [0, 0.99, 0],
    [24, 0.99, 0],
    [25, 0.99, 1],
    [100, 0, 0],
    [100, 0.99, 76],
    [100, 0.9999999, 76],
  ])("a scope of %i at random %f starts the pool at %i", (total, random, offset) => {
    expect(shuffleOffset(total, () => random)).toBe(offset);
  });
});
