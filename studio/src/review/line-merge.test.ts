import { describe, expect, it } from "vitest";
import {
  diffLines,
  displayChanges,
  mergeLines,
  mergeTexts,
  openDisplayChanges,
  preciseDiffLimit,
  splitSourceLines,
  type ChunkChoice,
} from "./line-merge";

const choose =
  (...choices: ChunkChoice[]) =>
  (_chunk: unknown, index: number): ChunkChoice =>
    choices[index] ?? "mine";

describe("merging per change over the exact text", () => {
  it.each([
    {
      name: "CRLF with a stray LF: one change taken, one kept, the stray break survives",
      mine: "# Title\r\nfirst mine\r\nkeep\nstray above\r\nsecond mine\r\nend\r\n",
      theirs: "# Title\nfirst disk\nkeep\nstray above\nsecond disk\nend\n",
      choices: ["theirs", "mine"] as ChunkChoice[],
      merged: "# Title\r\nfirst disk\r\nkeep\nstray above\r\nsecond mine\r\nend\r\n",
    },
    {
      name: "the other way round: keep the first, take the second",
      mine: "# Title\r\nfirst mine\r\nkeep\nstray above\r\nsecond mine\r\nend\r\n",
      theirs: "# Title\nfirst disk\nkeep\nstray above\nsecond disk\nend\n",
      choices: ["mine", "theirs"] as ChunkChoice[],
      merged: "# Title\r\nfirst mine\r\nkeep\nstray above\r\nsecond disk\r\nend\r\n",
    },
    {
      name: "taken insertion and kept deletion in an LF text",
      mine: "a\nb\nc\nd\n",
      theirs: "a\nnew\nb\nc\n",
      choices: ["theirs", "mine"] as ChunkChoice[],
      merged: "a\nnew\nb\nc\nd\n",
    },
    {
      name: "kept insertion and taken deletion",
      mine: "a\nb\nc\nd\n",
      theirs: "a\nnew\nb\nc\n",
      choices: ["mine", "theirs"] as ChunkChoice[],
      merged: "a\nb\nc\n",
    },
    {
      name: "a taken last line keeps the other side's missing final break",
      mine: "one\r\ntwo\r\nthree\r\n",
      theirs: "one\r\ntwo\r\n3",
      choices: ["theirs"] as ChunkChoice[],
      merged: "one\r\ntwo\r\n3",
    },
    {
      name: "a bare CR break of the writer's is kept next to a taken change",
      mine: "x\ry\r\nold\r\nz",
      theirs: "x\ny\nnew\nz",
      choices: ["theirs"] as ChunkChoice[],
      merged: "x\ry\r\nnew\r\nz",
    },
  ])("$name", ({ mine, theirs, choices, merged }) => {
    expect(mergeTexts(mine, theirs, choose(...choices))).toBe(merged);
  });

  it("keeping every change gives the writer's bytes back, whatever the other side holds", () => {
    const mine = "---\r\ntavo_id: doc_x\r\n---\r\n\r\nText\nmore\r\n\r\n";
    for (const theirs of ["", "Text\n", "---\ntavo_id: doc_x\n---\n\nOther\n", mine]) {
      expect(mergeTexts(mine, theirs, () => "mine")).toBe(mine);
    }
  });

  it("taking every change gives the other side's text when both use the same breaks", () => {
    // A small deterministic generator: many random pairs of texts over a tiny alphabet of lines.
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const words = ["alpha", "beta", "gamma", "", "delta"];
    const text = () => {
      const lines = Array.from({ length: random(12) }, () => words[random(words.length)]!);
      return lines.join("\n") + (random(2) === 0 ? "\n" : "");
    };
    for (let i = 0; i < 300; i += 1) {
      const mine = text();
      const theirs = text();
      expect(mergeTexts(mine, theirs, () => "theirs")).toBe(theirs);
      expect(mergeTexts(mine, theirs, () => "mine")).toBe(mine);
    }
  });
});

describe("the changes between two versions", () => {
  it("finds the smallest set of changed lines, a replaced run being one change", () => {
    const mine = splitSourceLines("a\nb\nc\nd\ne\nf\n");
    const theirs = splitSourceLines("a\nB\nC\nd\ne\nf\ng\n");
    expect(diffLines(mine, theirs)).toEqual([
      { fromMine: 1, toMine: 3, fromTheirs: 1, toTheirs: 3 },
      { fromMine: 6, toMine: 6, fromTheirs: 6, toTheirs: 7 },
    ]);
  });

  it("does not count a CRLF against an LF ending as a change, but does count a missing end", () => {
    expect(diffLines(splitSourceLines("a\r\nb\r\n"), splitSourceLines("a\nb\n"))).toEqual([]);
    expect(diffLines(splitSourceLines("a\nb\n"), splitSourceLines("a\nb"))).toHaveLength(1);
  });

  it("reports the merged position of each change", () => {
    const mine = splitSourceLines("a\nx\nb\ny\nc");
    const theirs = splitSourceLines("a\nX1\nX2\nb\nc");
    const chunks = diffLines(mine, theirs);
    const merged = mergeLines(mine, theirs, chunks, ["theirs", "mine"]);
    expect(merged.text).toBe("a\nX1\nX2\nb\ny\nc");
    expect(merged.ranges).toEqual([
      { from: 1, to: 3 },
      { from: 4, to: 5 },
    ]);
  });

  it("falls back to one change over the differing middle beyond the precise limit", () => {
    const count = preciseDiffLimit + 10;
    const mine = ["start", ...Array.from({ length: count }, (_, i) => `m${i}`), "end"].join("\n");
    const theirs = ["start", ...Array.from({ length: count }, (_, i) => `t${i}`), "end"].join("\n");
    const chunks = diffLines(splitSourceLines(mine), splitSourceLines(theirs));
    expect(chunks).toEqual([
      { fromMine: 1, toMine: count + 1, fromTheirs: 1, toTheirs: count + 1 },
    ]);
    expect(mergeTexts(mine, theirs, () => "theirs")).toBe(theirs);
  });

  it("gives the open changes of a merge without diffing again, as a fresh diff finds them", () => {
    const mine = splitSourceLines("a\r\nx\r\nb\r\ny\r\nc\r\nz");
    const theirs = splitSourceLines("a\nX\nb\nc\nZ\n");
    const chunks = diffLines(mine, theirs);
    expect(chunks).toHaveLength(3);
    for (const choices of [
      ["mine", "mine", "mine"],
      ["theirs", "mine", "theirs"],
      ["mine", "theirs", "mine"],
    ] as ChunkChoice[][]) {
      const merged = mergeLines(mine, theirs, chunks, choices);
      const a = merged.lines.map((l) => l.text).join("\n");
      const b = theirs.map((l) => l.text).join("\n");
      expect(openDisplayChanges(merged, theirs, chunks, choices)).toEqual(displayChanges(a, b));
    }
  });

  it("gives whole-line character ranges for the side-by-side view", () => {
    expect(displayChanges("a\nb\nc", "a\nB\nc")).toEqual([{ fromA: 2, toA: 4, fromB: 2, toB: 4 }]);
    expect(displayChanges("a\nb", "a\nb\nc")).toEqual([{ fromA: 2, toA: 3, fromB: 2, toB: 5 }]);
    expect(displayChanges("a\nb\nc", "a\nc")).toEqual([{ fromA: 2, toA: 4, fromB: 2, toB: 2 }]);
  });
});
