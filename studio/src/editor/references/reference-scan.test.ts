import { markdown, markdownLanguage } from "@codemirror/lang-markdown";
import { EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { linkTargetTexts, referenceTexts } from "./messages";
import { checkReferences } from "./reference-diagnostics";
import { markdownDestination } from "./reference-scan";

/** The problems of a document as [severity, message, the flagged source text]. */
function problems(doc: string): [string, string, string][] {
  const state = EditorState.create({ doc, extensions: markdown({ base: markdownLanguage }) });
  const check = checkReferences(state, 5000);
  expect(check.complete).toBe(true);
  return check.diagnostics.map((d) => [d.severity, d.message, doc.slice(d.from, d.to)]);
}

const javascript = referenceTexts.rejected(linkTargetTexts.notOpened("javascript"));

describe("reference problems", () => {
  it.each<[string, string, [string, string, string][]]>([
    [
      "a javascript link",
      "Read [x](javascript:alert(1)) now.",
      [["error", javascript, "javascript:alert(1)"]],
    ],
    [
      "a scheme hidden by escapes and character references",
      "[a](java&#115;cript&colon;x) [b](javascript\\:x) [c](<JavaScript:x>)",
      [
        ["error", javascript, "java&#115;cript&colon;x"],
        ["error", javascript, "javascript\\:x"],
        ["error", javascript, "<JavaScript:x>"],
      ],
    ],
    [
      "an image without description pointing at an absolute path",
      "![](/home/ada/cover.png)",
      [
        ["warning", referenceTexts.imageWithoutDescription, "![](/home/ada/cover.png)"],
        ["warning", referenceTexts.absolute, "/home/ada/cover.png"],
      ],
    ],
    [
      "empty targets, written bare and in angle brackets",
      "[here]() and [there](<>)",
      [
        ["warning", referenceTexts.empty, "[here]()"],
        ["warning", referenceTexts.empty, "<>"],
      ],
    ],
    [
      "a reference definition and an autolink",
      "[ref]: //cdn.example.com/x.js\n\n<ftp://example.com/file>",
      [
        [
          "error",
          referenceTexts.rejected(linkTargetTexts.protocolRelative),
          "//cdn.example.com/x.js",
        ],
        [
          "error",
          referenceTexts.rejected(linkTargetTexts.unsupported("ftp")),
          "ftp://example.com/file",
        ],
      ],
    ],
    [
      "a linked image whose link and image are both checked",
      "[![ ](data:image/png;base64,AA)](C:\\Users\\ada\\big.png)",
      [
        ["warning", referenceTexts.imageWithoutDescription, "![ ](data:image/png;base64,AA)"],
        [
          "error",
          referenceTexts.rejected(linkTargetTexts.notOpened("data")),
          "data:image/png;base64,AA",
        ],
        ["warning", referenceTexts.absolute, "C:\\Users\\ada\\big.png"],
      ],
    ],
  ])("%s", (_name, doc, expected) => {
    expect(problems(doc)).toEqual(expected);
  });

  it("passes over good targets, reference-style links and links inside code", () => {
    const doc = [
      "[a](chapters/one.md) [b](https://example.com) [c](mailto:a@b.c) ![Cover](cover.png)",
      "[d][ref] and [e] and `[f](javascript:x)`",
      "",
      "```",
      "[g](javascript:x) ![](/abs.png)",
      "```",
      "",
      "    [h](javascript:x)",
      "",
      "[ref]: ../notes.md",
    ].join("\n");
    expect(problems(doc)).toEqual([]);
  });

  it("finds nothing while the Markdown language is switched off for a too-large block", () => {
    const state = EditorState.create({ doc: "[x](javascript:alert(1))" });
    expect(checkReferences(state)).toEqual({ diagnostics: [], complete: true });
  });
});

describe("markdownDestination", () => {
  it.each([
    ["<a b.png>", "a b.png"],
    ["a\\(b\\).png", "a(b).png"],
    ["&#x6A;avascript&#58;", "javascript:"],
    ["&unknown;x", "&unknown;x"],
    ["\\&#58;", "&#58;"],
    ["<", "<"],
  ])("%j reads as %j", (written, destination) => {
    expect(markdownDestination(written)).toBe(destination);
  });
});
