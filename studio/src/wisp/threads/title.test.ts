import { describe, expect, it } from "vitest";
import { threadTitle } from "./title";

const word = (n: number, c = "x") => c.repeat(n);

describe("a thread's title", () => {
  const cases: [string, string, string][] = [
    ["empty question", "   \n  ", "Untitled conversation"],
    ["short question, trimmed", "  What now?  ", "What now?"],
    ["only the first line", "First line\nSecond line", "First line"],
    ["exactly 72 characters kept whole", word(72), word(72)],
    ["73 characters without spaces cut at 72", word(73), `${word(72)}…`],
    [
      "space at position 60 and none later: cut back to it",
      `${word(59)} ${word(40, "y")}`,
      `${word(59)}…`,
    ],
    [
      "last space at position 56 is not after 56: cut at 72",
      `${word(55)} ${word(44, "y")}`,
      `${word(55)} ${word(16, "y")}…`,
    ],
    [
      "space at position 57 is after 56: cut back to it",
      `${word(56)} ${word(43, "y")}`,
      `${word(56)}…`,
    ],
    [
      "trailing spaces before the cut are trimmed",
      `${word(58)}   ${word(40, "y")}`,
      `${word(58)}…`,
    ],
  ];
  it.each(cases)("%s", (_name, question, title) => {
    expect(threadTitle(question)).toBe(title);
  });

  it("keeps a 100-character question with its 60th character a space to 59 characters", () => {
    const question = `${"a b ".repeat(13)}${word(7)} ${word(40, "z")}`;
    expect(question).toHaveLength(100);
    expect(question[59]).toBe(" ");
    expect(question.slice(56).indexOf(" ")).toBe(3);
    expect(threadTitle(question)).toBe(`${question.slice(0, 59)}…`);
  });
});
