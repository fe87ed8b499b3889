import { EditorSelection, EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { followsTypewriter, typewriterScrollDelta } from "./typewriter";

describe("typewriterScrollDelta", () => {
  // A view 1000 high starting at 100: its middle is 600, the tolerance 50.
  it.each<[string, number, number, number]>([
    ["a caret line at the middle stays", 590, 610, 0],
    ["a drift of exactly 5% stays", 640, 660, 0],
    ["a drift just over 5% below scrolls down by the distance", 641, 661, 51],
    ["a drift above scrolls up", 100, 120, -490],
    ["a caret below the view scrolls down to it", 1500, 1520, 910],
  ])("%s", (_name, top, bottom, expected) => {
    expect(typewriterScrollDelta(top, bottom, 100, 1000)).toBe(expected);
  });

  it("does nothing for a view without height", () => {
    expect(typewriterScrollDelta(500, 520, 0, 0)).toBe(0);
  });
});

describe("followsTypewriter", () => {
  const state = (selection: EditorSelection) =>
    EditorState.create({
      doc: "one two three",
      selection,
      extensions: EditorState.allowMultipleSelections.of(true),
    });
  it.each<[string, EditorSelection, boolean]>([
    ["a single caret", EditorSelection.single(3), true],
    ["a range", EditorSelection.single(0, 3), false],
    [
      "several carets",
      EditorSelection.create([EditorSelection.cursor(1), EditorSelection.cursor(5)]),
      false,
    ],
  ])("%s", (_name, selection, expected) => {
    expect(followsTypewriter(state(selection))).toBe(expected);
  });
});
