import { EditorSelection, EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { privacyMarkers } from "../private/messages";
import { linkTargetTexts } from "../references/messages";
import {
  checkInsertion,
  escapeBracketText,
  initialText,
  insertionChange,
  writtenTarget,
  type InsertionCheck,
  type InsertionKind,
} from "./insertion-text";
import { insertionTexts } from "./messages";

describe("escaping", () => {
  it.each([
    ["Plain words", "Plain words"],
    ["a [draft] of it", "a \\[draft\\] of it"],
    ["back\\slash", "back\\\\slash"],
    ["two\nlines\r\nand\rmore", "two lines and more"],
    ["\\]", "\\\\\\]"],
  ])("bracketed text %j is written %j", (text, written) => {
    expect(escapeBracketText(text)).toBe(written);
  });

  it.each([
    ["images/cover.png", "images/cover.png"],
    ["https://example.com/a?b=c&d", "https://example.com/a?b=c&d"],
    ["C:\\Users\\ada\\plan.pdf", "C:\\Users\\ada\\plan.pdf"],
    ["my cover.png", "<my cover.png>"],
    ["draft(2).md", "<draft(2).md>"],
    ["tab\there.md", "<tab\there.md>"],
    ["a <b> c\\d.png", "<a \\<b\\> c\\\\d.png>"],
    ["<odd>.png", "<\\<odd\\>.png>"],
  ])("target %j is written %j", (target, written) => {
    expect(writtenTarget(target)).toBe(written);
  });
});

describe("checkInsertion", () => {
  const accepted = (markdown: string, warning: string | null = null): InsertionCheck => ({
    ok: true,
    markdown,
    warning,
  });
  const refused = (field: "target" | "text", problem: string): InsertionCheck => ({
    ok: false,
    field,
    problem,
  });

  it.each<[InsertionKind, string, string, InsertionCheck]>([
    ["image", "cover.png", "A lighthouse at dawn", accepted("![A lighthouse at dawn](cover.png)")],
    [
      "image",
      "  my cover.png ",
      " The [first] cover ",
      accepted("![The \\[first\\] cover](<my cover.png>)"),
    ],
    ["file", "notes/plan.pdf", "", accepted("[notes/plan.pdf](notes/plan.pdf)")],
    ["file", "plan (final).pdf", "", accepted("[plan (final).pdf](<plan (final).pdf>)")],
    ["file", "plan.pdf", "The\nplan", accepted("[The plan](plan.pdf)")],
    [
      "file",
      "/home/ada/plan.pdf",
      "Plan",
      accepted("[Plan](/home/ada/plan.pdf)", insertionTexts.absoluteTarget),
    ],
    ["image", "", "A description", refused("target", insertionTexts.emptyTarget)],
    ["file", "   ", "Label", refused("target", insertionTexts.emptyTarget)],
    [
      "file",
      " JavaScript:alert(1)",
      "x",
      refused("target", `${linkTargetTexts.notOpened("javascript")}.`),
    ],
    [
      "image",
      "//cdn.example.com/a.png",
      "x",
      refused("target", `${linkTargetTexts.protocolRelative}.`),
    ],
    ["image", "cover.png", "  ", refused("text", insertionTexts.missingDescription)],
  ])("%s to %j with %j", (kind, target, text, expected) => {
    expect(checkInsertion(kind, { target, text })).toEqual(expected);
  });
});

describe("putting it into the text", () => {
  it("replaces the selection and leaves the caret after the inserted text", () => {
    const state = EditorState.create({
      doc: "See the plan here.",
      selection: EditorSelection.single(8, 12),
    });
    const next = state.update(insertionChange(state, "[plan](plan.pdf)")).state;
    expect(next.doc.toString()).toBe("See the [plan](plan.pdf) here.");
    expect(next.selection.main.head).toBe(8 + "[plan](plan.pdf)".length);
  });

  it.each<[string, string, number, number, string]>([
    ["a short selection", "See the plan here.", 8, 12, "plan"],
    ["a selection over two lines", "one\ntwo", 0, 7, ""],
    ["Private writing", `${privacyMarkers.start}secret${privacyMarkers.end}`, 30, 34, ""],
  ])("starts the text field from %s", (_name, doc, from, to, expected) => {
    const state = EditorState.create({ doc, selection: EditorSelection.single(from, to) });
    expect(initialText(state)).toBe(expected);
  });
});
