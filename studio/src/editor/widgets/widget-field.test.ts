import { ensureSyntaxTree } from "@codemirror/language";
import { EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { blockScanField } from "../scan/block-field";
import { writingLanguage } from "../surface/markdown-language";
import { surfaceExtensions } from "../surface/surface-extensions";
import { blockWidgetField, setWidgetWindow } from "./widget-field";

/** 3000 lines: a callout every ten lines. */
const text = Array.from({ length: 300 }, (_, i) =>
  [
    `Paragraph ${i} of the draft.`,
    "",
    `> [!note] Note ${i}`,
    "> body",
    "",
    "More words.",
    "",
    "",
    "",
    "",
  ].join("\n"),
).join("\n");

function state(): EditorState {
  const created = EditorState.create({
    doc: text,
    extensions: [writingLanguage, surfaceExtensions({ documentId: "doc_test" })],
  });
  ensureSyntaxTree(created, created.doc.length, 10000);
  return created.update({}).state;
}

/** The line numbers of the blocks drawn as widgets. */
function drawnLines(current: EditorState): number[] {
  const lines: number[] = [];
  current.field(blockWidgetField).decorations.between(0, current.doc.length, (from) => {
    lines.push(current.doc.lineAt(from).number);
  });
  return lines;
}

describe("the widget window", () => {
  it("draws only the blocks near the part of the text on screen", () => {
    let current = state();
    expect(current.field(blockScanField).blocks.size).toBe(300);
    const drawn = drawnLines(current);
    expect(drawn.length).toBeGreaterThan(10);
    expect(Math.max(...drawn)).toBeLessThanOrEqual(251);
    const from = current.doc.line(2000).from;
    current = current.update({
      effects: setWidgetWindow.of({ from, to: current.doc.line(2400).to }),
    }).state;
    const moved = drawnLines(current);
    expect(Math.min(...moved)).toBeGreaterThanOrEqual(2000);
    expect(Math.max(...moved)).toBeLessThanOrEqual(2400);
    expect(moved).toHaveLength(40);
  });

  it("keeps the window over the same text while the writer types above it", () => {
    let current = state();
    const from = current.doc.line(2000).from;
    current = current.update({
      effects: setWidgetWindow.of({ from, to: current.doc.line(2400).to }),
    }).state;
    current = current.update({ changes: { from: 0, insert: "New line.\n\n" } }).state;
    const moved = drawnLines(current);
    expect(Math.min(...moved)).toBeGreaterThanOrEqual(2002);
    expect(moved).toHaveLength(40);
  });
});
