import { describe, expect, it } from "vitest";
import { findNext } from "./find-text";

describe("findNext", () => {
  const text = "The tide, the Tide, the tide.";
  it.each<[string, string, number, [number, number] | null]>([
    ["finds the first match from the start", "tide", 0, [4, 8]],
    ["starts at the selection's end, skipping the match just selected", "tide", 8, [24, 28]],
    ["a match may start exactly at the selection's end", "the", 10, [10, 13]],
    ["wraps to the start once when nothing follows", "tide", 28, [4, 8]],
    ["wrapping finds the only match again", "The", 3, [0, 3]],
    ["is case-sensitive", "Tide", 0, [14, 18]],
    ["reports no match", "ebb", 0, null],
    ["reports no match for a different case only", "TIDE", 0, null],
    ["an empty query finds nothing", "", 0, null],
    ["a start beyond the text wraps", "The", 500, [0, 3]],
    ["whitespace and punctuation are exact", "tide.", 0, [24, 29]],
  ])("%s", (_name, query, from, expected) => {
    const match = findNext(text, query, from);
    expect(match === null ? null : [match.from, match.to]).toEqual(expected);
  });
});
