import { describe, expect, it } from "vitest";
import { maxBlockLength, scanLengthLimit, scanText } from "./block-scan";

const fence = (info: string, body: string) => `\`\`\`${info}\n${body}\n\`\`\``;

/** The kinds and sources found in `text`. */
function scan(text: string) {
  return scanText(text).map(({ kind, source }) => ({ kind, source }));
}

describe("source forms", () => {
  it.each([
    ["a $$ paragraph", "$$\nx^2 + y^2\n$$", "math"],
    ["a tavo-math fence", fence("tavo-math", "x"), "math"],
    ["a math fence", fence("math", "x"), "math"],
    ["a latex fence", fence("latex", "x"), "math"],
    ["a tavo-chart fence with an object", fence("tavo-chart", '{"type":"bar"}'), "chart"],
    ["a tavo-toc fence", fence("tavo-toc", ""), "toc"],
    ["a [toc] paragraph in any case", "[TOC]", "toc"],
    ["a tavo-wisp fence with an object", fence("tavo-wisp", "{}"), "wisp"],
    ["a tavo-quarry fence with an object", fence("tavo-quarry", "{}"), "quarry"],
    ["a tavo-canvas fence with an object", fence("tavo-canvas", '{"path":"b.canvas"}'), "canvas"],
    ["a single link to a board", "[Plan](boards/plan.canvas)", "canvas"],
    ["any other closed fence", fence("js", "let a = 1;"), "code"],
    ["a fence without an info string", fence("", "plain"), "code"],
    ["a tilde fence", "~~~py\nprint(1)\n~~~", "code"],
    ["a GFM table", "| a | b |\n|:--|--:|\n| 1 | 2 |", "table"],
    ["a callout", "> [!tip]- Careful\n> mind the step", "callout"],
    ["a callout with an unknown type", "> [!mytype]\n> text", "callout"],
    ["a single image", '![A lighthouse](images/light.png "At dusk")', "media"],
    ["a single image without an extension", "![x](pictures/light)", "media"],
    ["a single link to a document", "[Report](files/report.PDF)", "media"],
    ["a single link to audio behind an anchor", "[Song](audio/song.mp3#t=10)", "media"],
  ])("%s", (_name, text, kind) => {
    expect(scan(`Intro paragraph.\n\n${text}\n\nClosing paragraph.\n`)).toEqual([
      { kind, source: text },
    ]);
  });

  it("gives ranges that hold exactly the source, and the fence's info string", () => {
    const text = `# Title\n\n  ${fence("js run", "1")}\n\ntext\n`;
    const [found] = scanText(text);
    expect(found).toMatchObject({ kind: "code", info: "js run" });
    expect(text.slice(found!.from, found!.to)).toBe(found!.source);
    expect(found!.source.startsWith("  ```")).toBe(true);
  });

  it("joins a table's metadata comment line to its table", () => {
    const table =
      '<!--tavo:table {"title":"Books"}-->\n| Title | Read |\n|---|---|\n| Dune | yes |';
    expect(scan(`${table}\n`)).toEqual([{ kind: "table", source: table }]);
  });

  it.each([
    ["is not an object", "<!--tavo:table []-->"],
    ["is not JSON", "<!--tavo:table {title}-->"],
    ["is another comment", "<!-- a note -->"],
  ])("leaves a comment before a table that %s as text", (_name, comment) => {
    const table = "| a |\n|---|\n| 1 |";
    expect(scan(`${comment}\n${table}\n`)).toEqual([{ kind: "table", source: table }]);
  });

  it("finds every block of a document in order", () => {
    const text = [fence("js", "1"), "$$\nx\n$$", "> [!note]\n> n", "| a |\n|---|"].join("\n\n");
    expect(scanText(text).map((b) => b.kind)).toEqual(["code", "math", "callout", "table"]);
  });
});

describe("what stays text", () => {
  it.each([
    ["$$ inside a list item", "- item\n\n  $$\n  x\n  $$"],
    ["$$ inside a block quote", "> $$\n> x\n> $$"],
    ["a callout nested in a list", "- > [!note]\n  > text"],
    ["a table inside a quote", "> | a |\n> |---|"],
    ["a fence inside a list item", `- item\n\n  ${fence("js", "1")}`],
    ["a plain quote", "> just quoted"],
    ["an empty quote marker line", "> [!]\n> x"],
    ["a paragraph with text beside its link", "See [Report](files/report.pdf)"],
    ["a link to a page", "[Notes](notes/a.md)"],
    ["a reference link", "[Plan][plan]"],
    ["two images", "![a](a.png) ![b](b.png)"],
    ["$$ without a closing line", "$$\nx"],
    ["a paragraph, not exactly [toc]", "[toc] here"],
  ])("%s", (_name, text) => {
    expect(scan(`${text}\n`)).toEqual([]);
  });

  it("reads $$ inside a fence as code, not math", () => {
    expect(scan(fence("", "$$\nx\n$$")).map((b) => b.kind)).toEqual(["code"]);
  });

  it.each([
    ["tavo-chart", "[]", "code"],
    ["tavo-chart", "not json", "code"],
    ["tavo-wisp", "null", "code"],
    ["tavo-quarry", '"text"', "code"],
    ["tavo-canvas", "[1]", "code"],
  ])("a %s fence with the body %s stays a %s block", (info, body, kind) => {
    expect(scan(fence(info, body))).toEqual([{ kind, source: fence(info, body) }]);
  });

  it.each([
    ["an unclosed fence", "```js\nlet a = 1;\n"],
    ["an unclosed chart fence", '```tavo-chart\n{"type":"bar"}\n'],
    ["a fence closed by a shorter fence", "````js\nx\n```\n"],
  ])("%s", (_name, text) => {
    expect(scan(`${text}`)).toEqual([]);
  });

  it("leaves a block larger than the limit as text and finds the ones around it", () => {
    const huge = fence("js", "x".repeat(maxBlockLength));
    const justFits = fence("js", "y".repeat(maxBlockLength - 10));
    expect(justFits.length).toBe(maxBlockLength);
    expect(scan(`${huge}\n\n${justFits}\n\n[toc]\n`).map((b) => b.kind)).toEqual(["code", "toc"]);
    expect(scanText(`${justFits}\n`)[0]?.source).toBe(justFits);
  });

  it("counts a table's metadata line into its size", () => {
    const rows = "| a |\n|---|\n" + "| x |\n".repeat((maxBlockLength - 20) / 6);
    const table = rows.trimEnd();
    expect(table.length).toBeLessThanOrEqual(maxBlockLength);
    const metadata = `<!--tavo:table {"title":"${"t".repeat(40)}"}-->`;
    expect(scan(`${table}\n`)).toHaveLength(1);
    expect(scan(`${metadata}\n${table}\n`)).toEqual([]);
  });

  it("skips a document past the scan limit entirely", () => {
    const filler = "Words of the draft go here.\n\n".repeat(scanLengthLimit / 29 + 1);
    expect(filler.length).toBeGreaterThan(scanLengthLimit - 10);
    const atLimit = `[toc]\n\n${filler}`.slice(0, scanLengthLimit);
    expect(scan(atLimit)).toHaveLength(1);
    expect(scan(`${atLimit}x`)).toEqual([]);
  });
});
