// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { scanLengthLimit } from "../scan/block-scan";
import { registerBlockRenderer } from "../surface/block-kinds";
import { viewTexts } from "../surface/messages";
import { readingText, renderReading, renderReadingPreview } from "./reading-renderer";

registerBlockRenderer({
  kind: "callout",
  title: () => "Callout",
  render: (context) => {
    const dom = document.createElement("aside");
    dom.textContent = `drawn:${context.block.source.split("\n")[0]}:${context.readOnly}`;
    return { dom };
  },
});

const text = [
  "---",
  "tavo_id: doc_1",
  "title: Private",
  "---",
  "# The *first* heading",
  "",
  "Some **strong** and `code` with a [link](https://example.com) and ~~gone~~.",
  "<!--tavo:private:v1:start-->Secret words.<!--tavo:private:v1:end-->",
  "",
  "> [!note] A callout",
  "> body",
  "",
  "## Second",
  "",
  "- one",
  "- two",
  "",
  "| a | b |",
  "|:-:|--:|",
  "| 1 | 2 |",
  "",
  "<script>alert(1)</script>",
  "",
  "```js",
  "let x = 1;",
  "```",
].join("\n");

describe("the reading page", () => {
  it("leaves out the front matter and the privacy markers, keeping the words", () => {
    const shown = readingText(text);
    expect(shown.startsWith("# The *first* heading")).toBe(true);
    expect(shown).not.toContain("tavo_id");
    expect(shown).not.toContain("<!--tavo:private");
    expect(shown).toContain("Secret words.");
  });

  it("draws headings with an index, inline marks and lists, and markup as text", () => {
    const page = renderReading(text, { widgets: true, headingsIndex: true });
    expect(page.headings).toEqual([
      { level: 1, text: "The first heading", id: "reading-heading-1" },
      { level: 2, text: "Second", id: "reading-heading-2" },
    ]);
    const dom = page.dom;
    expect(dom.querySelector("h1 em")?.textContent).toBe("first");
    const paragraph = dom.querySelector("p")!;
    expect(paragraph.textContent).toBe("Some strong and code with a link and gone.\nSecret words.");
    expect(paragraph.querySelector(".reading-link")?.getAttribute("title")).toBe(
      "https://example.com",
    );
    expect(dom.querySelector("a")).toBeNull();
    expect([...dom.querySelectorAll("li")].map((li) => li.textContent)).toEqual(["one", "two"]);
    expect(dom.querySelector("script")).toBeNull();
    expect(dom.textContent).toContain("<script>alert(1)</script>");
  });

  it("draws recognised blocks read-only in the full form, as source without a renderer", () => {
    const dom = renderReading(text, { widgets: true, headingsIndex: true }).dom;
    expect(dom.querySelector(".reading-block[data-kind=callout] aside")?.textContent).toBe(
      "drawn:> [!note] A callout:true",
    );
    expect(dom.querySelector(".reading-block[data-kind=table] pre")?.textContent).toBe(
      "| a | b |\n|:-:|--:|\n| 1 | 2 |",
    );
  });

  it("draws them as plain Markdown in the preview, without heading ids", () => {
    const dom = renderReadingPreview(text);
    expect(dom.querySelector(".reading-block")).toBeNull();
    expect(dom.querySelector("blockquote")?.textContent).toContain("[!note] A callout");
    expect(dom.querySelector("[id]")).toBeNull();
    expect([...dom.querySelectorAll("th")].map((th) => th.style.textAlign)).toEqual([
      "center",
      "right",
    ]);
    expect([...dom.querySelectorAll("td")].map((td) => td.textContent)).toEqual(["1", "2"]);
    expect(dom.querySelector("pre code")?.textContent).toBe("let x = 1;");
  });

  it("shows a text past the limit as its source with the long-document sentence", () => {
    const long = `# Title\n\n${"word ".repeat(scanLengthLimit / 5 + 1)}`;
    const dom = renderReadingPreview(long);
    expect(dom.querySelector("[role=status]")?.textContent).toBe(viewTexts.longDocumentSource);
    expect(dom.querySelector("pre")?.textContent).toBe(long);
    expect(dom.querySelector("h1")).toBeNull();
  });
});
