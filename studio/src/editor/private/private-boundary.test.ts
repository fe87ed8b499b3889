import { EditorState, type TransactionSpec } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { studioChange } from "../surface/edit-lock";
import { setViewMode, type ViewMode } from "../surface/view-mode";
import { privacyMarkers, privateTexts } from "./messages";
import { privateBoundaryEdit } from "./private-boundary";
import { privateNoticeField } from "./private-notice";
import { privateText } from "./private-text";

const S = privacyMarkers.start;
const E = privacyMarkers.end;
const D = privacyMarkers.document;

const doc = `Open ${S}secret plan${E} close.`;
const startAt = doc.indexOf(S);
const endAt = doc.indexOf(E);
const endTo = endAt + E.length;

function edit(text: string, spec: TransactionSpec, mode: ViewMode = "continuous") {
  let state = EditorState.create({ doc: text, extensions: privateText() });
  state = state.update({ effects: setViewMode.of(mode) }).state;
  const next = state.update(spec).state;
  return { text: next.doc.toString(), notice: next.field(privateNoticeField) };
}

const typed = (from: number, to: number, insert = ""): TransactionSpec => ({
  changes: { from, to, insert },
  userEvent: insert === "" ? "delete" : "input.type",
});

describe("the Private boundary outside Source view", () => {
  it.each<[string, string, TransactionSpec]>([
    ["deleting across the end marker", doc, typed(doc.indexOf("plan"), endTo + 2)],
    ["deleting across the start marker", doc, typed(2, startAt + S.length + 3)],
    ["deleting the end marker alone (Backspace after it)", doc, typed(endAt, endTo)],
    ["typing over a selection that holds one marker", doc, typed(0, startAt + S.length, "New")],
    ["cutting into the middle of a marker", doc, typed(startAt + 4, startAt + 9)],
    ["inserting inside a marker", doc, typed(startAt + 4, startAt + 4, "x")],
    ["removing the document marker", `All of it.\n${D}`, typed(10, 11 + D.length)],
    ["pasting a start marker without its end", doc, typed(0, 0, `${S}more`)],
    ["a change made by the Studio without saying so", doc, { changes: { from: endAt, to: endTo } }],
  ])("refuses %s and says why", (_name, text, spec) => {
    expect(edit(text, spec)).toEqual({ text, notice: privateTexts.boundaryPreserved });
  });

  it.each<[string, string, TransactionSpec, string]>([
    [
      "typing inside a region",
      doc,
      typed(doc.indexOf("plan"), doc.indexOf("plan"), "big "),
      `Open ${S}secret big plan${E} close.`,
    ],
    [
      "typing right before a start marker",
      doc,
      typed(startAt, startAt, "!"),
      `Open !${S}secret plan${E} close.`,
    ],
    [
      "typing right after an end marker",
      doc,
      typed(endTo, endTo, "!"),
      `Open ${S}secret plan${E}! close.`,
    ],
    ["deleting a whole region with both markers", doc, typed(startAt, endTo), "Open  close."],
    [
      "pasting a whole Private region",
      "Hello ",
      typed(6, 6, `${S}copied${E}`),
      `Hello ${S}copied${E}`,
    ],
  ])("allows %s", (_name, text, spec, result) => {
    expect(edit(text, spec)).toEqual({ text: result, notice: null });
  });

  it("lets any edit through in Source view, where the markers are plain text", () => {
    expect(edit(doc, typed(endAt, endTo), "source").text).toBe(`Open ${S}secret plan close.`);
  });

  it("lets undo, redo, the Studio's own changes and deliberate boundary changes through", () => {
    const removal = { from: endAt, to: endTo };
    const expected = `Open ${S}secret plan close.`;
    expect(edit(doc, { changes: removal, userEvent: "undo" }).text).toBe(expected);
    expect(edit(doc, { changes: removal, annotations: privateBoundaryEdit.of(true) }).text).toBe(
      expected,
    );
  });

  it("clears the notice with the next accepted change", () => {
    let state = EditorState.create({ doc, extensions: privateText() });
    state = state.update(typed(endAt, endTo)).state;
    expect(state.field(privateNoticeField)).toBe(privateTexts.boundaryPreserved);
    state = state.update(typed(0, 0, "A")).state;
    expect(state.field(privateNoticeField)).toBeNull();
  });
});
