import { describe, expect, it } from "vitest";
import { quickOpenMatches, subsequence } from "./quick-open-match";
import { launchedBy } from "./search-launcher";
import { groupHits, matchInText, snippetPieces } from "./search-results";
import { readSearchAnswer, readSearchStatus } from "./search-wire";
import { utf16Range } from "./utf8-offsets";

const bytes = (text: string) => new TextEncoder().encode(text).length;

/** The UTF-8 byte range of `part` inside `text`, as the core reports it. */
function byteRangeOf(text: string, part: string): [number, number] {
  const at = text.indexOf(part);
  return [bytes(text.slice(0, at)), bytes(text.slice(0, at)) + bytes(part)];
}

describe("UTF-8 byte ranges become string ranges", () => {
  const text = "Grüße aus Köln, 東京の夜 und 🦉 Eule — 🏳️‍🌈 flag";
  it.each(["Köln", "東京", "🦉 Eule", "Eule", "🏳️‍🌈", "flag", "G"])("%s", (part) => {
    const [start, end] = byteRangeOf(text, part);
    const range = utf16Range(text, start, end);
    expect(range).not.toBeNull();
    expect(text.slice(range?.from, range?.to)).toBe(part);
  });

  it("refuses offsets inside a character or past the end", () => {
    const owl = byteRangeOf(text, "🦉")[0];
    expect(utf16Range(text, owl + 1, owl + 4)).toBeNull();
    expect(utf16Range(text, 0, bytes(text) + 1)).toBeNull();
    expect(utf16Range(text, 5, 2)).toBeNull();
  });
});

describe("reading answers", () => {
  it("reads hits field by field and drops unusable ones", () => {
    const snippet = "…über 🦉 Eule";
    const answer = readSearchAnswer({
      query: "eule",
      namesOnly: false,
      hits: [
        {
          path: "a/b.md",
          kind: "markdown",
          title: "B",
          field: "text",
          line: 4,
          location: [10, 14],
          snippet,
          ranges: [byteRangeOf(snippet, "Eule"), [1, 2], "x"],
          private: true,
        },
        { kind: "canvas" },
        "nonsense",
        { path: "board.canvas", kind: "canvas", line: null, location: null, ranges: null },
      ],
    });
    expect(answer.hits).toHaveLength(2);
    const [first, second] = answer.hits;
    expect(first?.ranges).toEqual([
      { from: snippet.indexOf("Eule"), to: snippet.indexOf("Eule") + 4 },
    ]);
    expect(first?.byteLocation).toEqual({ start: 10, end: 14 });
    expect(first?.private).toBe(true);
    expect(second).toMatchObject({ kind: "canvas", line: null, byteLocation: null, ranges: [] });
    expect(readSearchAnswer(null)).toEqual({ query: "", namesOnly: false, hits: [] });
    expect(readSearchStatus({ documents: 5, pending: -1, building: "yes" })).toEqual({
      documents: 5,
      pending: 0,
      building: false,
      rebuilt: false,
      revision: 0,
    });
  });
});

describe("results", () => {
  const hit = (path: string, snippet = "x") => ({
    path,
    kind: "markdown" as const,
    title: path,
    field: "text" as const,
    line: 1,
    byteLocation: null,
    snippet,
    ranges: [],
    private: false,
  });

  it("groups by item in rank order and numbers matches in drawn order", () => {
    const groups = groupHits([hit("b.md"), hit("a.md"), hit("b.md")]);
    expect(groups.map((g) => g.path)).toEqual(["b.md", "a.md"]);
    expect(groups.flatMap((g) => g.matches.map((m) => m.position))).toEqual([0, 1, 2]);
  });

  it("splits snippets into highlighted pieces", () => {
    expect(
      snippetPieces("abcdef", [
        { from: 4, to: 6 },
        { from: 1, to: 2 },
      ]),
    ).toEqual([
      { text: "a", match: false },
      { text: "b", match: true },
      { text: "cd", match: false },
      { text: "ef", match: true },
    ]);
  });

  it("finds the match in the opened text, also when the text moved since it was indexed", () => {
    const text = "first line\nsecond 🦉 owl line\nthird owl";
    const at = text.indexOf("owl");
    expect(matchInText(text, "OWL", { from: at, to: at + 3 }, 2)).toEqual({ from: at, to: at + 3 });
    expect(matchInText(text, "owl", { from: 0, to: 3 }, 3)).toEqual({
      from: text.lastIndexOf("owl"),
      to: text.lastIndexOf("owl") + 3,
    });
    expect(matchInText(text, "heron", null, 1)).toBeNull();
  });
});

describe("quick open", () => {
  const items = [
    { path: "notes/deep/field notes.md", name: "field notes.md", kind: "markdown" },
    { path: "notes", name: "notes", kind: "folder" },
    { path: "fine.md", name: "fine.md", kind: "markdown" },
    { path: "archive/plan.md", name: "plan.md", kind: "markdown" },
  ];

  it("matches characters in order and prefers recent, then tight matches", () => {
    expect(subsequence("field notes.md", "fno")).toEqual([0, 6, 7]);
    expect(subsequence("plan.md", "pz")).toBeNull();
    const found = quickOpenMatches(items, "fn", [], 10).map((m) => m.item.path);
    expect(found).toEqual(["fine.md", "notes/deep/field notes.md"]);
    const recentFirst = quickOpenMatches(items, "fn", ["notes/deep/field notes.md"], 10);
    expect(recentFirst[0]?.item.path).toBe("notes/deep/field notes.md");
    expect(recentFirst[0]?.recent).toBe(true);
    expect(quickOpenMatches(items, "arch plan", [], 10).map((m) => m.item.path)).toEqual([
      "archive/plan.md",
    ]);
    expect(quickOpenMatches(items, "", ["archive/plan.md"], 10).map((m) => m.item.path)).toEqual([
      "archive/plan.md",
    ]);
  });
});

describe("launch keys", () => {
  const press = (
    key: string,
    mods: Partial<Record<"ctrl" | "meta" | "shift" | "alt", boolean>>,
  ) => ({
    key,
    ctrlKey: mods.ctrl ?? false,
    metaKey: mods.meta ?? false,
    shiftKey: mods.shift ?? false,
    altKey: mods.alt ?? false,
  });
  it.each([
    [press("F", { ctrl: true, shift: true }), false, "search"],
    [press("p", { ctrl: true }), false, "quick-open"],
    [press("p", { meta: true }), true, "quick-open"],
    [press("p", { meta: true }), false, null],
    [press("f", { ctrl: true }), false, null],
    [press("P", { ctrl: true, shift: true }), false, null],
    [press("p", { ctrl: true, alt: true }), false, null],
  ] as const)("%o on Apple %s gives %s", (event, apple, wanted) => {
    expect(launchedBy(event, apple)).toBe(wanted);
  });
});
