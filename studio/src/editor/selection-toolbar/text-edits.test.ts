import { describe, expect, it } from "vitest";
import { applied, selected } from "./edit-fixture";
import { linkSelection, toggleEmphasis } from "./text-edits";

describe("toggleEmphasis", () => {
  it.each<[string, "**" | "*", string]>([
    ["a [word] b", "**", "a **[word]** b"],
    ["a [word] b", "*", "a *[word]* b"],
    ["a **[word]** b", "**", "a [word] b"],
    ["a *[word]* b", "*", "a [word] b"],
    ["a [**word**] b", "**", "a [word] b"],
    ["a [*word*] b", "*", "a [word] b"],
    // Strong is not emphasis: italic inside bold adds a third star on each side.
    ["a **[word]** b", "*", "a ***[word]*** b"],
    ["a ***[word]*** b", "*", "a **[word]** b"],
    ["a ***[word]*** b", "**", "a *[word]* b"],
    ["a *[word]* b", "**", "a ***[word]*** b"],
    // Blanks at the edges of the selection stay outside the markers.
    ["a[ word ]b", "**", "a **[word]** b"],
    ["a[ ]b", "*", "a*[ ]*b"],
  ])("%s with %s", (marked, marker, expected) => {
    const [text, from, to] = selected(marked);
    expect(applied(text, toggleEmphasis(text, from, to, marker))).toBe(expected);
  });
});

describe("linkSelection", () => {
  it("brackets the words and leaves the caret between empty parentheses", () => {
    const [text, from, to] = selected("see [the map] here");
    expect(applied(text, linkSelection(from, to))).toBe("see [the map](|) here");
  });
});
