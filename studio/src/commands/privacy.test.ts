import { EditorSelection, EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { reasons } from "./messages";
import {
  privacyMarkers,
  selectionPrivacyRefusal,
  toggleDocumentPrivacy,
  toggleSelectionPrivacy,
} from "./privacy";
import { applied, marked, stateOf } from "./test-states";
import { privateText } from "../editor/private/private-text";

const { start, end, document: whole } = privacyMarkers;

describe("Private selection", () => {
  it.each([
    ["blank selection", "a⟨   ⟩b", reasons.meaningfulWriting],
    ["empty selection", "ab‸c", reasons.meaningfulWriting],
    ["whole document Private", `⟨some⟩ text\n${whole}\n`, reasons.privateInherited],
    ["an unknown privacy comment", `⟨some⟩ text <!--tavo:private-->`, reasons.repairPrivate],
    ["an unclosed region", `⟨some⟩ text ${start} more`, reasons.repairPrivate],
    ["a region inside a region", `⟨a⟩ ${start}b ${start}c${end}${end}`, reasons.repairPrivate],
    ["reaching out of a region", `${start}⟨secret${end} open⟩`, reasons.withinOneRegion],
    ["spanning two regions", `${start}⟨a${end} ${start}b⟩${end}`, reasons.withinOneRegion],
    ["plain writing", "some ⟨words⟩ here", null],
    ["inside one region", `${start}some ⟨secret⟩ words${end}`, null],
  ])("%s: %j", (_name, text, reason) => {
    expect(selectionPrivacyRefusal(stateOf(text))).toBe(reason);
  });

  it("refuses several ranges first, even in a Private document", () => {
    const state = stateOf(`one two\n${whole}\n`, EditorState.allowMultipleSelections.of(true));
    const several = state.update({
      selection: EditorSelection.create([EditorSelection.range(0, 3), EditorSelection.range(4, 7)]),
    }).state;
    expect(selectionPrivacyRefusal(several)).toBe(reasons.oneSelection);
  });

  it("wraps the selection and then removes the whole region again", () => {
    const state = stateOf("Keep ⟨this⟩ quiet.");
    const wrapped = applied(state, toggleSelectionPrivacy(state));
    expect(wrapped.doc.toString()).toBe(`Keep ${start}this${end} quiet.`);
    expect(marked(wrapped)).toContain(`${start}⟨this⟩${end}`);
    // The selection still covers the writing, now inside the region.
    const removed = applied(wrapped, toggleSelectionPrivacy(wrapped));
    expect(removed.doc.toString()).toBe("Keep this quiet.");
  });
});

describe("Private document", () => {
  it.each([
    ["Text\n", `Text\n${whole}\n`],
    ["Text", `Text\n${whole}\n`],
    ["", `${whole}\n`],
  ])("marks %j at its end", (text, expected) => {
    const state = stateOf(text);
    expect(applied(state, toggleDocumentPrivacy(state)).doc.toString()).toBe(expected);
  });

  it("removes every document marker", () => {
    const state = stateOf(`A ${whole} b\n${whole}\nc`);
    expect(applied(state, toggleDocumentPrivacy(state)).doc.toString()).toBe("A  b\nc");
  });

  it("gives back a text that ended with a line break", () => {
    const state = stateOf("Text\n");
    const marked = applied(state, toggleDocumentPrivacy(state));
    expect(applied(marked, toggleDocumentPrivacy(marked)).doc.toString()).toBe("Text\n");
  });
});

describe("the surface's boundary guard", () => {
  // Outside Source view the surface refuses edits that break a marker; the Private commands
  // move boundaries on purpose and must get through.
  it.each([
    [
      "removing a region",
      `Keep ${start}⟨this⟩${end} quiet.`,
      "Keep this quiet.",
      toggleSelectionPrivacy,
    ],
    [
      "making a region",
      "Keep ⟨this⟩ quiet.",
      `Keep ${start}this${end} quiet.`,
      toggleSelectionPrivacy,
    ],
    ["removing the document marker", `Text\n${whole}\n‸`, "Text\n", toggleDocumentPrivacy],
  ])("lets %s through", (_what, text, expected, toggle) => {
    const state = stateOf(text, privateText());
    expect(applied(state, toggle(state)).doc.toString()).toBe(expected);
  });
});
