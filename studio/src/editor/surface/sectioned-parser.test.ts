import { TreeFragment, type Tree } from "@lezer/common";
import { describe, expect, it } from "vitest";
import { lineInput } from "../scan/block-scan";
import { writingParser } from "./markdown-language";
import { SectionedMarkdownParser } from "./sectioned-parser";

const sectioned = new SectionedMarkdownParser(writingParser);

/** Every named node of a tree, in order, with its range. */
function nodes(tree: Tree): string[] {
  const out: string[] = [];
  tree.iterate({
    enter: (node) => {
      if (!node.type.isAnonymous) out.push(`${node.name}:${node.from}-${node.to}`);
    },
  });
  return out;
}

function randomSource(seed: number) {
  let s = seed >>> 0;
  return (below: number) => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s % below;
  };
}

/** Pieces of Markdown that end blocks in every way the sections must respect. */
const pieces = [
  (i: number) => `Paragraph ${i} with *emphasis* and [a link](x.md).\nIt goes on here.\n`,
  (i: number) => `# Heading ${i}\n`,
  (i: number) => `- item ${i}\n- another\n\n- loose item\n`,
  (i: number) => `1. first ${i}\n2. second\n`,
  (i: number) => `> quoted ${i}\n> more\n`,
  (i: number) => `\`\`\`js\nlet a = ${i};\n\nlet b = 2;\n\`\`\`\n`,
  (i: number) => `\`\`\`\nan open fence ${i}\n`,
  () => "<!-- a comment\n\nthat runs on -->\n",
  () => "<script>\n\nvar x;\n</script>\n",
  () => "<div>\nhtml\n</div>\n",
  (i: number) => `| a | b |\n|---|---|\n| ${i} | 2 |\n`,
  (i: number) => `    indented code ${i}\n\n    more code\n`,
  (i: number) => `Setext ${i}\n===\n`,
  () => "---\n",
  (i: number) => `  indented paragraph ${i}\n`,
  (i: number) => `$$\nx^${i}\n$$\n`,
];

function document(random: (below: number) => number, parts: number): string {
  const out: string[] = [];
  for (let i = 0; i < parts; i += 1) {
    out.push(pieces[random(pieces.length)]!(i));
    out.push(random(5) === 0 ? "" : "\n");
  }
  return out.join("");
}

const edits = ["a", "\n", "\n\n", "```", "- ", "<!--", "-->", "> ", "    ", "#", "|", ""];

describe("the sectioned Markdown parse", () => {
  it("gives the same nodes as one parse of the whole text", () => {
    for (const seed of [1, 2, 3, 4, 5, 6]) {
      const text = document(randomSource(seed), 600);
      expect(text.length).toBeGreaterThan(10000);
      expect(nodes(sectioned.parse(lineInput(text))), `seed ${seed}`).toEqual(
        nodes(writingParser.parse(lineInput(text))),
      );
    }
  });

  it("stays the same through edits, parsing again from the previous trees", () => {
    for (const seed of [7, 8, 9]) {
      const random = randomSource(seed);
      let text = document(random, 400);
      let tree = sectioned.parse(lineInput(text));
      let fragments = TreeFragment.addTree(tree);
      for (let step = 0; step < 60; step += 1) {
        const from = random(text.length + 1);
        const to = random(3) === 0 ? Math.min(text.length, from + random(40)) : from;
        const insert = edits[random(edits.length)]!;
        text = text.slice(0, from) + insert + text.slice(to);
        fragments = TreeFragment.applyChanges(fragments, [
          { fromA: from, toA: to, fromB: from, toB: from + insert.length },
        ]);
        tree = sectioned.parse(lineInput(text), fragments);
        fragments = TreeFragment.addTree(tree, fragments);
        const edit = JSON.stringify({ seed, step, from, to, insert });
        expect(nodes(tree), edit).toEqual(nodes(writingParser.parse(lineInput(text))));
      }
    }
  }, 60000);

  it("parses only the edited section again", () => {
    const text = Array.from({ length: 3000 }, (_, i) => pieces[i % 2]!(i)).join("\n");
    const before = sectioned.parse(lineInput(text));
    const at = text.indexOf("Paragraph", text.length / 2);
    const edited = `${text.slice(0, at)}x${text.slice(at)}`;
    const fragments = TreeFragment.applyChanges(TreeFragment.addTree(before), [
      { fromA: at, toA: at, fromB: at, toB: at + 1 },
    ]);
    const after = sectioned.parse(lineInput(edited), fragments);
    const kept = after.children.filter((section) => before.children.includes(section));
    expect(before.children.length).toBeGreaterThan(20);
    expect(after.children.length - kept.length).toBeLessThanOrEqual(2);
  });

  it("finishes a parse that stopped part of the way", () => {
    const text = document(randomSource(12), 600);
    const parse = sectioned.startParse(lineInput(text));
    parse.stopAt(Math.floor(text.length / 3));
    let partial: Tree | null = null;
    while (partial === null) partial = parse.advance();
    expect(partial.length).toBeLessThan(text.length);
    expect(partial.length).toBeGreaterThanOrEqual(Math.floor(text.length / 3));
    const whole = sectioned.parse(lineInput(text), TreeFragment.addTree(partial, [], true));
    expect(nodes(whole)).toEqual(nodes(writingParser.parse(lineInput(text))));
  });
});
