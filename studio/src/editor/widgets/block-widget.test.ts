// @vitest-environment happy-dom
import { ensureSyntaxTree } from "@codemirror/language";
import { undo } from "@codemirror/commands";
import { act, createElement, useLayoutEffect, useRef } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { EditorBuffer } from "../editor-buffer";
import {
  registerBlockRenderer,
  type BlockRenderContext,
  type BlockRenderer,
} from "../surface/block-kinds";
import { blockTexts } from "../surface/messages";
import { setViewMode, viewModeField } from "../surface/view-mode";

const calloutSource = "> [!note] Remember\n> the milk";
const tableSource = "| a | b |\n|---|---|\n| 1 | 2 |";
const text = `# Title\n\nIntro text.\n\n${calloutSource}\n\nMiddle text.\n\n${tableSource}\n\nEnd.\n`;

let renders: BlockRenderContext[] = [];
let buffer: EditorBuffer | null = null;
let host: HTMLElement | null = null;

/** A callout renderer that shows the source's first line and remembers how it was asked. */
const calloutRenderer: BlockRenderer = {
  kind: "callout",
  title: () => "Note",
  render: (context) => {
    renders.push(context);
    const dom = document.createElement("p");
    dom.className = "test-callout";
    dom.textContent = context.block.source.split("\n")[0]!;
    return { dom };
  },
};
registerBlockRenderer(calloutRenderer);

function open(doc = text): EditorBuffer {
  host = document.createElement("div");
  document.body.append(host);
  buffer = new EditorBuffer({ text: doc });
  buffer.attach(host);
  // The first parse stops at its time budget on a busy machine; finish it, so the blocks are
  // drawn from the start.
  ensureSyntaxTree(buffer.state, buffer.state.doc.length, 5000);
  buffer.dispatch({});
  return buffer;
}

function frames(): HTMLElement[] {
  return [...(host?.querySelectorAll<HTMLElement>(".block-frame") ?? [])];
}

function frame(kind: string): HTMLElement {
  const found = host?.querySelector<HTMLElement>(`.block-frame[data-kind="${kind}"]`);
  if (found === null || found === undefined) throw new Error(`no ${kind} widget`);
  return found;
}

function button(within: HTMLElement, label: string): HTMLButtonElement {
  const found = [...within.querySelectorAll<HTMLButtonElement>("button")].find(
    (b) => b.getAttribute("aria-label") === label || b.textContent === label,
  );
  if (found === undefined) throw new Error(`no button ${label}`);
  return found;
}

afterEach(() => {
  buffer?.destroy();
  host?.remove();
  buffer = null;
  host = null;
  renders = [];
});

describe("widgets over recognised blocks", () => {
  it("draws each block with its renderer, and kinds without one as their exact source", () => {
    open();
    expect(frames().map((f) => f.dataset.kind)).toEqual(["callout", "table"]);
    expect(frame("callout").querySelector(".test-callout")?.textContent).toBe("> [!note] Remember");
    expect(frame("callout").querySelector(".block-frame__title")?.textContent).toBe("Note");
    const fallback = frame("table").querySelector("pre.block-source");
    expect(fallback?.textContent).toBe(tableSource);
    expect(host?.querySelector(".cm-content")?.textContent).not.toContain("the milk");
  });

  it("shows the text itself in the source view and draws again outside it", () => {
    const editor = open();
    editor.dispatch({ effects: setViewMode.of("source") });
    expect(frames()).toHaveLength(0);
    expect(host?.querySelector(".cm-content")?.textContent).toContain("[!note] Remember");
    editor.dispatch({ effects: setViewMode.of("page") });
    expect(frames()).toHaveLength(2);
  });

  it("does not draw a widget again when the writer types elsewhere", () => {
    const editor = open();
    const drawn = frame("callout");
    const at = editor.state.doc.toString().indexOf("Middle");
    editor.dispatch({ changes: { from: at, insert: "The " }, userEvent: "input.type" });
    editor.dispatch({ changes: { from: 0, insert: "x" }, userEvent: "input.type" });
    expect(frame("callout")).toBe(drawn);
    expect(renders).toHaveLength(1);
  });

  it("replaces exactly the block's range, as one undo step, from a moved widget", () => {
    const editor = open();
    editor.dispatch({ changes: { from: 0, insert: "Moved. " } });
    const context = renders[0]!;
    context.replaceSource("> [!tip] Changed\n> text");
    expect(editor.text).toBe(`Moved. ${text.replace(calloutSource, "> [!tip] Changed\n> text")}`);
    const before = editor.revision;
    expect(undo({ state: editor.state, dispatch: (tr) => editor.dispatch(tr) })).toBe(true);
    expect(editor.text).toBe(`Moved. ${text}`);
    expect(editor.revision).toBe(before + 1);
  });

  it("ignores an edit from a widget whose block changed meanwhile", () => {
    const editor = open();
    const context = renders[0]!;
    const at = editor.state.doc.toString().indexOf("the milk");
    editor.dispatch({ changes: { from: at, insert: "all " } });
    const now = editor.text;
    context.replaceSource("> [!tip] Stale");
    expect(editor.text).toBe(now);
  });
});

describe("a surface shown by React", () => {
  it("draws its widgets with their icons inside React's commit", () => {
    (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
    const editor = new EditorBuffer({ text });
    buffer = editor;
    host = document.createElement("div");
    document.body.append(host);
    function Host() {
      const ref = useRef<HTMLDivElement>(null);
      useLayoutEffect(() => {
        if (ref.current !== null) editor.attach(ref.current);
      }, []);
      return createElement("div", { ref });
    }
    const root = createRoot(host);
    act(() => root.render(createElement(Host)));
    expect(frames()).toHaveLength(2);
    const header = frame("callout").querySelector(".block-frame__header")!;
    for (const label of [blockTexts.collapse, blockTexts.copy, blockTexts.options]) {
      expect(header.querySelector(`button[aria-label="${label}"] svg`)).not.toBeNull();
    }
    act(() => root.unmount());
  });
});

describe("a kind that registers late", () => {
  it("is drawn again once its renderer arrives", async () => {
    open("Intro.\n\n[toc]\n");
    expect(frame("toc").dataset.fallback).toBe("true");
    registerBlockRenderer({
      kind: "toc",
      title: () => "Contents",
      render: () => {
        const dom = document.createElement("nav");
        dom.textContent = "drawn";
        return { dom };
      },
    });
    await Promise.resolve();
    expect(frame("toc").dataset.fallback).toBeUndefined();
    expect(frame("toc").querySelector("nav")?.textContent).toBe("drawn");
  });
});

describe("a widget that cannot draw", () => {
  it.each([
    [
      "throws",
      () => {
        throw new Error("broken");
      },
    ],
    ["rejects", () => Promise.reject(new Error("broken"))],
  ])("shows its source when its renderer %s", async (_name, render) => {
    registerBlockRenderer({ kind: "math", title: () => "Math", render });
    const source = "$$\nx^2\n$$";
    open(`Intro.\n\n${source}\n`);
    // A rejected drawing settles a few microtasks later, however the framework chains it.
    await vi.waitFor(() => expect(frame("math").dataset.fallback).toBe("true"));
    expect(frame("math").querySelector("pre.block-source")?.textContent).toBe(source);
  });

  it("names the block and where to open it when the host lacks what it needs", () => {
    registerBlockRenderer({
      kind: "wisp",
      title: () => "Wisp thread",
      requires: ["renderWisp"],
      render: () => ({ dom: document.createElement("div") }),
    });
    open("```tavo-wisp\n{}\n```\n");
    const box = frame("wisp").querySelector(".block-unavailable");
    expect(box?.textContent).toBe(`Wisp thread${blockTexts.openInDesktop}`);
  });
});

describe("the block header", () => {
  it("collapses and expands a block", () => {
    open();
    button(frame("callout"), blockTexts.collapse).click();
    expect(frame("callout").dataset.collapsed).toBe("true");
    expect(frame("callout").querySelector<HTMLElement>(".block-frame__body")?.hidden).toBe(true);
    button(frame("callout"), blockTexts.expand).click();
    expect(frame("callout").dataset.collapsed).toBe("false");
    expect(frame("callout").querySelector(".test-callout")).not.toBeNull();
  });

  it("offers the three options, with icons before their labels", () => {
    open();
    const items = [...frame("callout").querySelectorAll("[role=menuitem]")];
    expect(items.map((item) => item.textContent)).toEqual([
      blockTexts.editSource,
      blockTexts.copyMarkdown,
      blockTexts.deleteBlock,
    ]);
    expect(items.every((item) => item.firstElementChild?.tagName.toLowerCase() === "svg")).toBe(
      true,
    );
  });

  it("edits the source in the source view with the caret at the block", () => {
    const editor = open();
    button(frame("callout"), blockTexts.editSource).click();
    expect(editor.state.field(viewModeField)).toBe("source");
    expect(editor.state.selection.main.head).toBe(text.indexOf(calloutSource));
  });

  it("deletes exactly the block's range", () => {
    const editor = open();
    button(frame("table"), blockTexts.deleteBlock).click();
    expect(editor.text).toBe(text.replace(tableSource, ""));
  });

  it("cannot delete or edit a block in the reading view", () => {
    const editor = open();
    editor.dispatch({ effects: setViewMode.of("reading") });
    expect(button(frame("table"), blockTexts.deleteBlock).disabled).toBe(true);
    button(frame("table"), blockTexts.deleteBlock).click();
    renders.at(-1)!.replaceSource("> [!tip] No");
    expect(renders.at(-1)!.readOnly).toBe(true);
    expect(editor.text).toBe(text);
  });
});
