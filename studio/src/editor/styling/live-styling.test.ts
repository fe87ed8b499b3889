// @vitest-environment happy-dom
import { ensureSyntaxTree } from "@codemirror/language";
import { afterEach, describe, expect, it } from "vitest";
import { EditorBuffer } from "../editor-buffer";
import { setViewMode } from "../surface/view-mode";

const text = [
  "---",
  "title: x",
  "---",
  "# Big title",
  "",
  "Some *soft* and **loud** words with a [link](notes/a.md).",
  "",
  "> A quoted line",
  "",
  "---",
  "",
  "### Small title",
].join("\n");

let buffer: EditorBuffer | null = null;
let host: HTMLElement | null = null;

function open(): EditorBuffer {
  host = document.createElement("div");
  document.body.append(host);
  buffer = new EditorBuffer({ text });
  buffer.attach(host);
  // Without layout the page has no viewport to parse first; let the parser finish now.
  ensureSyntaxTree(buffer.state, buffer.state.doc.length, 5000);
  buffer.dispatch({});
  return buffer;
}

afterEach(() => {
  buffer?.destroy();
  host?.remove();
  buffer = null;
  host = null;
});

const lines = () => [...host!.querySelectorAll<HTMLElement>(".cm-line")];
const lineWith = (words: string) => lines().find((line) => line.textContent?.includes(words))!;

describe("live Markdown styling", () => {
  it("sizes headings, draws quotes and dividers, and sets the front matter apart", () => {
    open();
    expect(lineWith("Big title").classList.contains("cm-md-h1")).toBe(true);
    expect(lineWith("Small title").classList.contains("cm-md-h3")).toBe(true);
    expect(lineWith("A quoted line").classList.contains("cm-md-quote")).toBe(true);
    expect(lines()[9]!.classList.contains("cm-md-hr")).toBe(true);
    expect(lineWith("title: x").classList.contains("cm-md-frontmatter")).toBe(true);
    expect(lineWith("title: x").classList.contains("cm-md-h2")).toBe(false);
    const styled = (name: string) =>
      [...lineWith("soft").querySelectorAll(name)].map((span) => span.textContent).join("");
    expect(styled(".cm-md-em")).toBe("*soft*");
    expect(styled(".cm-md-strong")).toBe("**loud**");
  });

  it("keeps every character of the text on screen outside the reading view", () => {
    const editor = open();
    expect(
      lines()
        .map((line) => line.textContent)
        .join("\n"),
    ).toBe(text);
    editor.dispatch({ effects: setViewMode.of("source") });
    expect(lineWith("Big title").classList.contains("cm-md-h1")).toBe(false);
    expect(
      lines()
        .map((line) => line.textContent)
        .join("\n"),
    ).toBe(text);
    expect(editor.text).toBe(text);
  });

  it("hides the marks in the reading view without changing the text", () => {
    const editor = open();
    editor.dispatch({ effects: setViewMode.of("reading") });
    expect(lineWith("Big title").textContent).toBe("Big title");
    expect(lineWith("soft").textContent).toBe("Some soft and loud words with a link.");
    expect(lineWith("A quoted line").textContent).toBe("A quoted line");
    expect(editor.text).toBe(text);
  });
});
