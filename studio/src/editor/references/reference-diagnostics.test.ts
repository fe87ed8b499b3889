// @vitest-environment happy-dom
import { markdown, markdownLanguage } from "@codemirror/lang-markdown";
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { linkTargetTexts, referenceTexts } from "./messages";
import {
  checkReferences,
  referenceCheckDelayMs,
  referenceDiagnostics,
  revealReference,
  type ReferenceCheck,
} from "./reference-diagnostics";
import { referenceStoreFor } from "./reference-store";

let view: EditorView | null = null;

function surface(doc: string, check?: (state: EditorState) => ReferenceCheck) {
  const id = `doc-${Math.random()}`;
  view = new EditorView({
    parent: document.body,
    state: EditorState.create({
      doc,
      extensions: [markdown({ base: markdownLanguage }), referenceDiagnostics(id, check)],
    }),
  });
  const current = view;
  const editor = {
    id,
    get state() {
      return current.state;
    },
    dispatch: (spec: Parameters<EditorView["dispatch"]>[0]) => current.dispatch(spec),
    focus: () => current.focus(),
  };
  return { view: current, editor, store: referenceStoreFor(id) };
}

const underlined = (target: EditorView) =>
  [...target.contentDOM.querySelectorAll(".cm-tavo-reference")].map((e) => [
    e.className.includes("error") ? "error" : "warning",
    e.textContent,
  ]);

beforeEach(() => void vi.useFakeTimers());
afterEach(() => {
  view?.destroy();
  view = null;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const javascript = referenceTexts.rejected(linkTargetTexts.notOpened("javascript"));

describe("reference diagnostics on a surface", () => {
  it("checks only once the writer has paused, then underlines and lists", () => {
    const { view, store } = surface("Intro [x](javascript:alert(1))\n\n![](/abs.png)");
    vi.advanceTimersByTime(referenceCheckDelayMs - 1);
    expect(store.getSnapshot()).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(store.getSnapshot().map((e) => [e.diagnostic.message, e.line])).toEqual([
      [javascript, 1],
      [referenceTexts.imageWithoutDescription, 3],
      [referenceTexts.absolute, 3],
    ]);
    expect(underlined(view)).toContainEqual(["error", "javascript:alert(1)"]);

    // Typing keeps pushing the check back; the list follows once the typing stops.
    view.dispatch({ changes: { from: view.state.doc.length, insert: " [y](" } });
    vi.advanceTimersByTime(referenceCheckDelayMs - 100);
    view.dispatch({ changes: { from: view.state.doc.length, insert: ")" } });
    vi.advanceTimersByTime(referenceCheckDelayMs - 100);
    expect(store.getSnapshot()).toHaveLength(3);
    vi.advanceTimersByTime(100);
    expect(store.getSnapshot().map((e) => e.diagnostic.message)).toContain(referenceTexts.empty);
  });

  it("jumps to where a listed problem is now, after text was typed before it", () => {
    const { view, editor, store } = surface("A [x](javascript:void)");
    vi.advanceTimersByTime(referenceCheckDelayMs);
    const [entry] = store.getSnapshot();
    view.dispatch({ changes: { from: 0, insert: "Preface. " } });
    revealReference(editor, entry!.diagnostic);
    expect(view.state.selection.main.head).toBe("Preface. A [x](".length);
  });

  it("logs a failing check once, shows nothing and leaves the text alone", () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => undefined);
    let fail = false;
    const { view, store } = surface("[x](javascript:x)", (state) => {
      if (fail) throw new Error("tree walk broke");
      return checkReferences(state);
    });
    vi.advanceTimersByTime(referenceCheckDelayMs);
    expect(store.getSnapshot()).toHaveLength(1);
    fail = true;
    for (const letter of "ab") {
      view.dispatch({ changes: { from: 0, insert: letter } });
      vi.advanceTimersByTime(referenceCheckDelayMs);
    }
    expect(logged).toHaveBeenCalledTimes(1);
    expect(logged.mock.calls[0]?.[0]).toBe(referenceTexts.checkFailed);
    expect(store.getSnapshot()).toEqual([]);
    expect(underlined(view)).toEqual([]);
    expect(view.state.doc.toString()).toBe("ba[x](javascript:x)");
  });

  it("empties the panel when the editor goes away", () => {
    const { store } = surface("[x](javascript:x)");
    vi.advanceTimersByTime(referenceCheckDelayMs);
    expect(store.getSnapshot()).toHaveLength(1);
    view?.destroy();
    view = null;
    expect(store.getSnapshot()).toEqual([]);
  });
});
