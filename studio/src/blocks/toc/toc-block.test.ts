// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { blockRenderer, type RecognisedBlock } from "../../editor/surface/block-kinds";
import "./index";
import { tocTexts } from "./messages";
import { renderToc } from "./toc-block";

function draw(text: string) {
  const from = text.indexOf("[toc]");
  const block: RecognisedBlock = { kind: "toc", from, to: from + 5, source: "[toc]", info: "" };
  const revealed: number[] = [];
  const rendered = renderToc({
    block,
    readOnly: false,
    documentText: () => text,
    replaceSource: () => {},
    revealOffset: (offset) => revealed.push(offset),
  });
  if (rendered instanceof Promise) throw new Error("the toc draws at once");
  const links = [...rendered.dom.querySelectorAll("a")];
  return { dom: rendered.dom, links, revealed };
}

describe("the table of contents block", () => {
  it("is registered for toc blocks under its title", () => {
    const renderer = blockRenderer("toc");
    expect(renderer?.title({ kind: "toc", from: 0, to: 0, source: "", info: "" })).toBe(
      tocTexts.title,
    );
  });

  it.each<[string, string, string[]]>([
    [
      "leaves out the title above it",
      "# Book\n\n[toc]\n\n## One\n### Deep\n## Two",
      ["One", "Deep", "Two"],
    ],
    ["keeps a level-1 heading that is not the first", "## Intro\n# Part\n[toc]", ["Intro", "Part"]],
    ["keeps a first level-1 heading below it", "[toc]\n\n# Book\n## One", ["Book", "One"]],
    [
      "skips front matter and code",
      "---\ntitle: x\n---\n# Book\n[toc]\n```\n# no\n```\n## Yes",
      ["Yes"],
    ],
  ])("%s", (_name, text, expected) => {
    expect(draw(text).links.map((link) => link.textContent)).toEqual(expected);
  });

  it("jumps to a heading when its link is followed", () => {
    const text = "# Book\n[toc]\n\n## One\n## Two";
    const { links, revealed } = draw(text);
    links[1]?.click();
    expect(revealed).toEqual([text.indexOf("## Two")]);
  });

  it("says how to fill it when the document has no other headings", () => {
    const { dom, links } = draw("# Only the title\n\n[toc]\n\nText.");
    expect(links).toEqual([]);
    expect(dom.textContent).toBe(tocTexts.empty);
  });
});
