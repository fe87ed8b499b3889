import { describe, expect, it } from "vitest";
import { documentHeadings } from "./headings";

const levelsAndTexts = (text: string) =>
  documentHeadings(text).map((heading) => [heading.level, heading.text]);

describe("documentHeadings", () => {
  it.each<[string, string, (number | string)[][]]>([
    [
      "one to six marks",
      "# One\n## Two\n###### Six\n####### Seven",
      [
        [1, "One"],
        [2, "Two"],
        [6, "Six"],
      ],
    ],
    ["a mark needs a blank or the line's end after it", "#tag\n#\tTabbed\n##", [[1, "Tabbed"]]],
    [
      "closing runs are removed",
      "## Title ##\n# Both #####   \n### Lone ###",
      [
        [2, "Title"],
        [1, "Both"],
        [3, "Lone"],
      ],
    ],
    [
      "a mark glued to a word stays a word",
      "# C#\n# Sharp\\#",
      [
        [1, "C#"],
        [1, "Sharp\\#"],
      ],
    ],
    [
      "up to three spaces of indentation; four are code",
      "   # Indented\n    # Code",
      [[1, "Indented"]],
    ],
    ["headings without words are left out", "# \n## ##\n# Real", [[1, "Real"]]],
    ["nested blocks are not top-level headings", "> # Quoted\n- # Listed\n# Top", [[1, "Top"]]],
  ])("%s", (_name, text, expected) => {
    expect(levelsAndTexts(text)).toEqual(expected);
  });

  it.each<[string, string, (number | string)[][]]>([
    [
      "a front-matter block is skipped",
      "---\n# not a heading\ntitle: x\n---\n# After",
      [[1, "After"]],
    ],
    ["an unclosed front matter is ordinary text", "---\n# Kept", [[1, "Kept"]]],
    ["fenced code is not a heading", "```md\n# Inside\n```\n# Outside", [[1, "Outside"]]],
    ["a tilde fence closes only with tildes", "~~~\n```\n# Inside\n~~~\n# After", [[1, "After"]]],
    [
      "a shorter closing run does not close the fence",
      "````\n```\n# Inside\n````\n## After",
      [[2, "After"]],
    ],
    ["an unclosed fence runs to the end", "# Before\n```\n# Inside", [[1, "Before"]]],
    [
      "backticks in the info string make inline code, not a fence",
      "``` a`b\n# Heading",
      [[1, "Heading"]],
    ],
  ])("%s", (_name, text, expected) => {
    expect(levelsAndTexts(text)).toEqual(expected);
  });

  it("gives each heading's line and offsets in the text", () => {
    const text = "---\nid: 1\n---\nIntro\n\n## Part one ##\r\ntext\n# End";
    const headings = documentHeadings(text);
    expect(headings.map((h) => [h.line, text.slice(h.from, h.to)])).toEqual([
      [6, "## Part one ##"],
      [8, "# End"],
    ]);
  });
});
