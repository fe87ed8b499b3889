import type { EditorState, TransactionSpec } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { blockTemplates, insertCallout, insertCodeBlock, insertTemplate } from "./block-insert";
import { setBlockStyle } from "./block-style";
import { linkSelection, toggleEmphasis, type EmphasisMarker } from "./inline-marks";
import { indentItems, indentRefusal, outdentItems, outdentRefusal, toggleList } from "./lists";
import { reasons } from "./messages";
import { nextParagraphStart, previousParagraphStart } from "./paragraph-moves";
import { applied, marked, stateOf } from "./test-states";

type Edit = (state: EditorState) => TransactionSpec | null;

/** The marked text after `edit` ran on the marked text. */
function run(text: string, edit: Edit): string {
  const state = stateOf(text);
  return marked(applied(state, edit(state)));
}

describe("code block insertion", () => {
  it("wraps the selected lines in a fence longer than any run inside, caret on the info string", () => {
    expect(run("Intro\n⟨say ```hi```⟩\nOutro", insertCodeBlock)).toBe(
      "Intro\n\n````‸\nsay ```hi```\n````\n\nOutro",
    );
  });
});

describe("emphasis toggles", () => {
  it.each<[string, EmphasisMarker, string]>([
    ["a ⟨word⟩ here", "**", "a **⟨word⟩** here"],
    ["a **⟨word⟩** here", "**", "a ⟨word⟩ here"],
    ["a ⟨**word**⟩ here", "**", "a ⟨word⟩ here"],
    ["a ⟨word⟩ here", "*", "a *⟨word⟩* here"],
    ["a *⟨word⟩* here", "*", "a ⟨word⟩ here"],
    // Italic inside bold adds a third star; removing bold keeps the italic.
    ["a **⟨word⟩** here", "*", "a ***⟨word⟩*** here"],
    ["a ***⟨word⟩*** here", "**", "a *⟨word⟩* here"],
    // Blanks at the edges stay outside the markers.
    ["a⟨ word ⟩here", "**", "a **⟨word⟩** here"],
    ["wo‸rd", "**", "**wo‸rd**"],
    ["a ‸ b", "**", "a **‸** b"],
    ["a **bo‸ld** b", "**", "a bo‸ld b"],
  ])("%j with %j gives %j", (text, marker, expected) => {
    expect(run(text, (s) => toggleEmphasis(s, marker))).toBe(expected);
  });

  it("gives the text back after two toggles", () => {
    for (const marker of ["**", "*"] as const) {
      const start = stateOf("The ⟨lighthouse keeper⟩ woke.");
      const once = applied(start, toggleEmphasis(start, marker));
      const twice = applied(once, toggleEmphasis(once, marker));
      expect(marked(twice)).toBe("The ⟨lighthouse keeper⟩ woke.");
    }
  });
});

describe("links", () => {
  it.each([
    ["see ⟨the map⟩ now", "see [the map](‸) now"],
    ["see ‸ now", "see [‸]() now"],
    ["see [map](https://a.example/x‸) now", "see [map](⟨https://a.example/x⟩) now"],
  ])("%j gives %j", (text, expected) => {
    expect(run(text, linkSelection)).toBe(expected);
  });
});

describe("block style", () => {
  it.each([
    ["Tit‸le", 2, "## Tit‸le"],
    ["# Tit‸le", 2, "## Tit‸le"],
    ["- Mi‸lk", 3, "### Mi‸lk"],
    ["‸", 2, "## ‸"],
    ["## Tit‸le", 0, "Tit‸le"],
    ["⟨# One\n\nTwo⟩", 1, "⟨# One\n\n# Two⟩"],
  ])("%j at level %i gives %j", (text, level, expected) => {
    expect(run(text, (s) => setBlockStyle(s, level))).toBe(expected);
  });
});

describe("list toggles", () => {
  it.each([
    ["⟨Milk\nEggs⟩", "bullet", "⟨- Milk\n- Eggs⟩"],
    ["⟨- Milk\n- Eggs⟩", "bullet", "⟨Milk\nEggs⟩"],
    ["⟨- Milk\n- Eggs⟩", "numbered", "⟨1. Milk\n2. Eggs⟩"],
    ["⟨1. Milk\n\n2. Eggs⟩", "task", "⟨- [ ] Milk\n\n- [ ] Eggs⟩"],
    ["⟨- [x] Milk\n- Eggs⟩", "task", "⟨- [x] Milk\n- [ ] Eggs⟩"],
    ["⟨- [ ] Milk\n- [x] Eggs⟩", "task", "⟨Milk\nEggs⟩"],
    ["⟨- a\n  - b\n- c⟩", "numbered", "⟨1. a\n  1. b\n2. c⟩"],
    ["‸", "bullet", "- ‸"],
    ["## Ti‸tle", "bullet", "- Ti‸tle"],
  ] as const)("%j as %s gives %j", (text, type, expected) => {
    expect(run(text, (s) => toggleList(s, type))).toBe(expected);
  });
});

describe("indent and outdent", () => {
  it.each([
    ["Just wri‸ting", reasons.placeCaretInList, reasons.placeCaretInList],
    ["- fi‸rst\n- second", reasons.firstItemCannotNest, reasons.alreadyOuterLevel],
    ["- first\n- sec‸ond", null, reasons.alreadyOuterLevel],
    ["- first\n  - ne‸sted", reasons.firstItemCannotNest, null],
    ["- first\n  - one\n  - tw‸o", null, null],
    ["Para\n\n- fi‸rst", reasons.firstItemCannotNest, reasons.alreadyOuterLevel],
  ])("%j: indent %j, outdent %j", (text, indent, outdent) => {
    const state = stateOf(text);
    expect(indentRefusal(state)).toBe(indent);
    expect(outdentRefusal(state)).toBe(outdent);
  });

  it.each([
    ["- first\n- sec‸ond", "- first\n  - sec‸ond"],
    ["10. first\n11. sec‸ond", "10. first\n    11. sec‸ond"],
    ["- first\n⟨- two\n- three⟩", "- first\n⟨  - two\n  - three⟩"],
  ])("indenting %j gives %j", (text, expected) => {
    expect(run(text, indentItems)).toBe(expected);
  });

  it.each([
    ["- first\n  - sec‸ond", "- first\n- sec‸ond"],
    ["1. first\n   1. sec‸ond", "1. first\n1. sec‸ond"],
  ])("outdenting %j gives %j", (text, expected) => {
    expect(run(text, outdentItems)).toBe(expected);
  });
});

describe("inserted blocks", () => {
  const divider = blockTemplates.divider;
  it.each([
    ["‸", `${divider}\n‸`],
    ["Hello‸", `Hello\n\n${divider}\n‸`],
    ["Hel‸lo\nWorld", `Hello\n\n${divider}\n‸\nWorld`],
    ["Hel‸lo\n\nWorld", `Hello\n\n${divider}\n‸\nWorld`],
    ["Hello\n‸\nWorld", `Hello\n\n${divider}\n‸\nWorld`],
    ["‸\nWorld", `${divider}\n‸\nWorld`],
  ])("a divider from %j gives %j", (text, expected) => {
    expect(run(text, (s) => insertTemplate(s, "divider"))).toBe(expected);
  });

  it("writes the TAVO blocks as fences with an empty object and math as $$ lines", () => {
    expect(blockTemplates.contents).toBe("```tavo-toc\n{}\n```");
    expect(blockTemplates.wisp).toBe("```tavo-wisp\n{}\n```");
    expect(blockTemplates.quarry).toBe("```tavo-quarry\n{}\n```");
    expect(blockTemplates.math).toBe("$$\nf(x) = \\sin(x)\n$$");
  });

  it("inserts a sample line chart whose labels match its values", () => {
    const body = blockTemplates.chart.split("\n").slice(1, -1).join("\n");
    expect(blockTemplates.chart.startsWith("```tavo-chart\n")).toBe(true);
    const chart = JSON.parse(body) as { type: string; labels: string[]; values: number[] };
    expect(chart.type).toBe("line");
    expect(chart.labels.length).toBe(chart.values.length);
    expect(chart.values.every(Number.isFinite)).toBe(true);
  });

  it("selects the first header of a new table so typing names it", () => {
    expect(run("Hello‸", (s) => insertTemplate(s, "table"))).toBe(
      "Hello\n\n| ⟨Column 1⟩ | Column 2 | Column 3 |\n| -------- | -------- | -------- |\n|          |          |          |\n",
    );
  });

  it("opens an empty code block with the caret on its info string", () => {
    expect(run("Hello‸", insertCodeBlock)).toBe("Hello\n\n```‸\n\n```\n");
  });
});

describe("callouts", () => {
  it.each([
    ["‸", "tip", "> [!tip] ‸"],
    ["Before\n‸\nAfter", "note", "Before\n> [!note] ‸\n\nAfter"],
    ["⟨Mind\nthe gap⟩", "warning", "> [!warning] ‸\n> Mind\n> the gap"],
    ["> [!note] Title\n> bo‸dy", "quote", "> [!quote] Title\n> bo‸dy"],
  ])("%j as %s gives %j", (text, token, expected) => {
    expect(run(text, (s) => insertCallout(s, token))).toBe(expected);
  });
});

describe("paragraph moves", () => {
  const text = "One\ntwo\n\n\nThree\n\nFour";
  it.each([
    [1, "next", 10],
    [10, "next", 17],
    [17, "next", text.length],
    [17, "previous", 10],
    [12, "previous", 0],
    [2, "previous", 0],
  ] as const)("from %i the %s paragraph starts at %i", (pos, direction, expected) => {
    const state = stateOf(text);
    const move = direction === "next" ? nextParagraphStart : previousParagraphStart;
    expect(move(state, pos)).toBe(expected);
  });
});
