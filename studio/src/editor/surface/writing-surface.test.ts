// @vitest-environment happy-dom
import { EditorView, runScopeHandlers } from "@codemirror/view";
import { afterEach, describe, expect, it } from "vitest";
import { EditorBuffer } from "../editor-buffer";
import { privacyMarkers } from "../private/messages";
import { privateBoundaryEdit } from "../private/private-boundary";
import { viewTexts } from "./messages";
import { viewModeField, setViewMode, type ViewMode } from "./view-mode";

let buffer: EditorBuffer | null = null;
let host: HTMLElement | null = null;

function open(text: string, attach = true): EditorBuffer {
  buffer = new EditorBuffer({ text });
  if (attach) {
    host = document.createElement("div");
    document.body.append(host);
    buffer.attach(host);
  }
  return buffer;
}

afterEach(() => {
  buffer?.destroy();
  host?.remove();
  buffer = null;
  host = null;
});

function typeAt(editor: EditorBuffer, at: number, text: string) {
  editor.dispatch({ changes: { from: at, insert: text }, userEvent: "input.type" });
}

describe("the views", () => {
  it.each([
    ["c", "continuous"],
    ["p", "page"],
    ["r", "reading"],
    ["s", "source"],
  ])("Mod-Alt-%s switches to the %s view", (key, mode) => {
    const editor = open("text");
    editor.dispatch({ effects: setViewMode.of(key === "c" ? "source" : "continuous") });
    const view = EditorView.findFromDOM(host!);
    if (view === null) throw new Error("no view");
    const event = new KeyboardEvent("keydown", { key, ctrlKey: true, altKey: true });
    expect(runScopeHandlers(view, event, "editor")).toBe(true);
    expect(editor.state.field(viewModeField)).toBe(mode as ViewMode);
  });

  it("refuses every change the writer makes in the reading view, and edits again after", () => {
    const editor = open("# Title\n\nBody.\n");
    editor.dispatch({ effects: setViewMode.of("reading") });
    expect(editor.state.readOnly).toBe(true);
    typeAt(editor, 0, "typed ");
    editor.dispatch({ changes: { from: 0, to: 7 }, userEvent: "delete" });
    expect(editor.text).toBe("# Title\n\nBody.\n");
    expect(editor.revision).toBe(0);
    editor.prepend("---\ntavo_id: x\n---\n");
    expect(editor.text).toBe("---\ntavo_id: x\n---\n# Title\n\nBody.\n");
    editor.dispatch({ effects: setViewMode.of("continuous") });
    typeAt(editor, editor.state.doc.length, "More.");
    expect(editor.text.endsWith("Body.\nMore.")).toBe(true);
  });

  it("hides the front matter in the reading view only", () => {
    const editor = open("---\ntavo_id: doc_1\n---\n# Title\n");
    const content = () => host!.querySelector(".cm-content")!.textContent;
    expect(content()).toContain("tavo_id");
    editor.dispatch({ effects: setViewMode.of("reading") });
    expect(content()).not.toContain("tavo_id");
    expect(content()).toContain("Title");
  });

  it("reads a text past the scan limit as its source, with the long-document sentence", () => {
    const text = `---\ntavo_id: doc_1\n---\n# Title\n\n${"words ".repeat(50001)}\n`;
    const editor = open(text);
    const editorDom = host!.querySelector(".cm-editor")!;
    editor.dispatch({ effects: setViewMode.of("reading") });
    expect(editorDom.classList.contains("surface--reading-source")).toBe(true);
    expect(host!.querySelector(".surface-status")?.textContent).toBe(viewTexts.longDocumentSource);
    expect(host!.querySelector(".cm-content")!.textContent).toContain("tavo_id");
    editor.dispatch({ effects: setViewMode.of("continuous") });
    expect(host!.querySelector(".surface-status")).toBeNull();
  });

  it("carries the view as a class of the editor", () => {
    const editor = open("text");
    for (const mode of ["page", "reading", "source", "continuous"] as const) {
      editor.dispatch({ effects: setViewMode.of(mode) });
      expect(host!.querySelector(".cm-editor")!.classList.contains(`surface--${mode}`)).toBe(true);
    }
  });
});

describe("the surface's interface", () => {
  it("tells its subscribers about document and selection changes", () => {
    const editor = open("Some text here.", false);
    const seen: string[] = [];
    const stopDocument = editor.surface.onDocumentChange(() =>
      seen.push(`doc ${editor.surface.document.revision}`),
    );
    editor.surface.onSelectionChange(() => seen.push("selection"));
    typeAt(editor, 0, "A ");
    editor.dispatch({ selection: { anchor: 3 } });
    stopDocument();
    typeAt(editor, 0, "B ");
    expect(seen).toEqual(["doc 1", "selection", "selection", "selection"]);
    expect(editor.surface.document).toEqual({
      id: editor.id,
      text: "B A Some text here.",
      revision: 2,
    });
  });

  it("gives a snapshot of the selection with its lines", () => {
    const editor = open("first line\nsecond line\nthird", false);
    expect(editor.surface.selectionSnapshot()).toBeNull();
    editor.dispatch({ selection: { anchor: 6, head: 17 } });
    expect(editor.surface.selectionSnapshot()).toEqual({
      documentId: editor.id,
      revision: 0,
      text: "line\nsecond",
      from: 6,
      to: 17,
      fromLine: 1,
      toLine: 2,
    });
  });

  it("gives no snapshot when the selection touches Private text", () => {
    const text = `Open words. ${privacyMarkers.start}Hidden words.${privacyMarkers.end} More.`;
    const editor = open(text, false);
    const hidden = text.indexOf("Hidden");
    editor.dispatch({ selection: { anchor: 0, head: hidden + 3 } });
    expect(editor.surface.selectionSnapshot()).toBeNull();
    editor.dispatch({ selection: { anchor: 0, head: 10 } });
    expect(editor.surface.selectionSnapshot()?.text).toBe("Open words");
  });

  it("tells whether a handed-over excerpt may still leave: moved is fine, Private or gone is not", () => {
    const editor = open("Intro. Open words here. Outro.", false);
    const from = "Intro. ".length;
    const excerpt = "Open words";
    expect(editor.surface.excerptShareable(excerpt, from)).toBe(true);
    typeAt(editor, 0, "New start. ");
    expect(editor.surface.excerptShareable(excerpt, from)).toBe(true);
    const at = editor.text.indexOf(excerpt);
    // As the Private command does it: both markers in one edit that may cross the boundary.
    editor.dispatch({
      changes: [
        { from: at, insert: privacyMarkers.start },
        { from: at + excerpt.length, insert: privacyMarkers.end },
      ],
      annotations: privateBoundaryEdit.of(true),
    });
    expect(editor.text).toContain(privacyMarkers.start);
    expect(editor.surface.excerptShareable(excerpt, from)).toBe(false);
    const other = open("Only this.", false);
    expect(other.surface.excerptShareable(excerpt, from)).toBe(false);
  });

  it("keeps the text read-only until every suspension is released", () => {
    const editor = open("text", false);
    const first = editor.surface.suspendEdits();
    const second = editor.surface.suspendEdits();
    typeAt(editor, 0, "x");
    first();
    first();
    typeAt(editor, 0, "y");
    expect(editor.state.readOnly).toBe(true);
    second();
    typeAt(editor, 0, "z");
    expect(editor.text).toBe("ztext");
    expect(editor.state.readOnly).toBe(false);
  });

  it("stays frozen while suspended edits are released", () => {
    const editor = open("text", false);
    editor.setReadOnly(true);
    editor.surface.suspendEdits()();
    expect(editor.state.readOnly).toBe(true);
    editor.setReadOnly(false);
    expect(editor.state.readOnly).toBe(false);
  });

  it("reveals an offset with the caret there", () => {
    const editor = open("one\ntwo\nthree\n", false);
    editor.surface.revealOffset(6);
    expect(editor.state.selection.main.head).toBe(6);
    editor.surface.revealOffset(1000);
    expect(editor.state.selection.main.head).toBe(editor.state.doc.length);
  });
});
