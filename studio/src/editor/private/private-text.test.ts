// @vitest-environment happy-dom
import { deleteCharBackward } from "@codemirror/commands";
import { EditorSelection, EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it } from "vitest";
import { setViewMode } from "../surface/view-mode";
import { privacyMarkers, privateTexts } from "./messages";
import { handlePrivateClipboard, privateText } from "./private-text";

const S = privacyMarkers.start;
const E = privacyMarkers.end;
const doc = `Open ${S}secret plan${E} close.`;

let view: EditorView | null = null;
afterEach(() => {
  view?.destroy();
  view = null;
});

function surface(text: string, anchor: number, head = anchor) {
  view = new EditorView({
    parent: document.body,
    state: EditorState.create({
      doc: text,
      selection: EditorSelection.single(anchor, head),
      extensions: privateText(),
    }),
  });
  return view;
}

const notice = (target: EditorView) =>
  target.dom.querySelector(".cm-tavo-private-notice")?.textContent ?? null;

/** A clipboard event whose data the test can read back, or one without a clipboard. */
function clipboardEvent(type: "copy" | "cut", available: boolean) {
  const stored = new Map<string, string>();
  const data = {
    clearData: () => stored.clear(),
    setData: (kind: string, text: string) => void stored.set(kind, text),
    getData: (kind: string) => stored.get(kind) ?? "",
  };
  const event = new Event(type, { cancelable: true }) as ClipboardEvent;
  Object.defineProperty(event, "clipboardData", { value: available ? data : null });
  return { event, copied: () => stored.get("text/plain") };
}

describe("Private writing on the surface", () => {
  it("hides the markers outside Source view and shows them in Source", () => {
    const target = surface(doc, 0);
    expect(target.contentDOM.textContent).toBe("Open secret plan close.");
    const region = target.contentDOM.querySelector(".cm-tavo-private");
    expect(region?.getAttribute("title")).toBe(privateTexts.title);
    target.dispatch({ effects: setViewMode.of("source") });
    expect(target.contentDOM.textContent).toBe(doc);
    expect(target.state.doc.toString()).toBe(doc);
  });

  it("deletes a hidden marker whole with Backspace, which the boundary then refuses", () => {
    const target = surface(doc, doc.indexOf(E) + E.length);
    deleteCharBackward(target);
    expect(target.state.doc.toString()).toBe(doc);
    expect(notice(target)).toBe(privateTexts.boundaryPreserved);
  });

  it("copies a selection reaching out of a region wrapped as Private", () => {
    const from = doc.indexOf("plan");
    const target = surface(doc, from, doc.length);
    const { event, copied } = clipboardEvent("copy", true);
    expect(handlePrivateClipboard(target, event, false)).toBe(true);
    expect(event.defaultPrevented).toBe(true);
    expect(copied()).toBe(`${S}plan close.${E}`);
    expect(target.state.doc.toString()).toBe(doc);
  });

  it("cuts within a region: the clipboard gets it wrapped and the region keeps its markers", () => {
    const from = doc.indexOf("secret ");
    const target = surface(doc, from, from + "secret ".length);
    const { event, copied } = clipboardEvent("cut", true);
    handlePrivateClipboard(target, event, true);
    expect(copied()).toBe(`${S}secret ${E}`);
    expect(target.state.doc.toString()).toBe(`Open ${S}plan${E} close.`);
  });

  it("neither copies nor cuts across a boundary it would break", () => {
    const target = surface(doc, doc.indexOf("plan"), doc.length);
    const { event, copied } = clipboardEvent("cut", true);
    handlePrivateClipboard(target, event, true);
    expect(copied()).toBeUndefined();
    expect(target.state.doc.toString()).toBe(doc);
    expect(notice(target)).toBe(privateTexts.boundaryPreserved);
  });

  it("copies and cuts nothing when the clipboard cannot be written, and says so", () => {
    const from = doc.indexOf("secret");
    const target = surface(doc, from, from + 6);
    const { event } = clipboardEvent("cut", false);
    expect(handlePrivateClipboard(target, event, true)).toBe(true);
    expect(event.defaultPrevented).toBe(true);
    expect(target.state.doc.toString()).toBe(doc);
    expect(notice(target)).toBe(privateTexts.clipboardUnavailable);
  });

  it("leaves ordinary copying to the editor", () => {
    const target = surface(doc, 0, 4);
    const { event, copied } = clipboardEvent("copy", true);
    expect(handlePrivateClipboard(target, event, false)).toBe(false);
    expect(copied()).toBeUndefined();
  });

  it("drops the markers of text pasted inside a region, which is Private there already", () => {
    const at = doc.indexOf("plan");
    const target = surface(doc, at);
    const pasted = target.state.facet(EditorView.clipboardInputFilter);
    const text = pasted.reduce((t, filter) => filter(t, target.state), `${S}more ${E}`);
    expect(text).toBe("more ");
    target.dispatch({ selection: { anchor: doc.length } });
    const outside = pasted.reduce((t, filter) => filter(t, target.state), `${S}more${E}`);
    expect(outside).toBe(`${S}more${E}`);
  });
});
