// @vitest-environment happy-dom
import { EditorSelection } from "@codemirror/state";
import { defaultKeymap } from "@codemirror/commands";
import { keymap, runScopeHandlers } from "@codemirror/view";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { setViewMode } from "../surface/view-mode";
import { testSurface, type TestSurface } from "../toolbar/surface-fixture";
import { selectionToolbarTexts as texts } from "./messages";
import { reasons } from "../../commands/messages";
import { privacyMarkers } from "../private/messages";
import { SelectionToolbar } from "./selection-toolbar";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let surface: TestSurface | null = null;

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  surface?.destroy();
  surface = null;
  document.body.replaceChildren();
});

function mount(text: string, handsOver = false) {
  const s = testSurface(text, keymap.of(defaultKeymap));
  surface = s;
  let asked = 0;
  const host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  act(() =>
    root!.render(
      <SelectionToolbar documentId={s.id} handsOver={handsOver} onAsk={() => (asked += 1)} />,
    ),
  );
  return { s, asked: () => asked };
}

const toolbar = () =>
  document.querySelector<HTMLElement>(`[role="toolbar"][aria-label="${texts.label}"]`);
const action = (label: string) =>
  [...document.querySelectorAll<HTMLButtonElement>("button")].find(
    (button) => button.getAttribute("aria-label") === label || button.textContent === label,
  )!;
const select = (s: TestSurface, from: number, to: number) => act(() => s.select(from, to));
const escape = (s: TestSurface) =>
  act(
    () => void runScopeHandlers(s.view, new KeyboardEvent("keydown", { key: "Escape" }), "editor"),
  );

describe("the selection toolbar", () => {
  it("shows for a selection in an editable view only", () => {
    const { s } = mount("Some words here.");
    expect(toolbar()).toBeNull();
    select(s, 5, 10);
    expect(toolbar()).not.toBeNull();
    act(() => s.view.dispatch({ effects: setViewMode.of("reading") }));
    expect(toolbar()).toBeNull();
    act(() => s.view.dispatch({ effects: setViewMode.of("source") }));
    expect(toolbar()).not.toBeNull();
    select(s, 4, 4);
    expect(toolbar()).toBeNull();
  });

  it("hides on Escape for that selection, keeping it, and shows again for the next", () => {
    const { s } = mount("Some words here.");
    select(s, 5, 10);
    escape(s);
    expect(toolbar()).toBeNull();
    expect(s.view.state.selection.main).toMatchObject({ from: 5, to: 10 });
    select(s, 0, 4);
    expect(toolbar()).not.toBeNull();
    // With the toolbar hidden Escape is the editor's own again (it collapses the selection).
    escape(s);
    escape(s);
    expect(s.view.state.selection.main.empty).toBe(true);
  });

  it("writes emphasis, links and Private markers into the text around the selection", () => {
    const { s } = mount("Some words here.");
    select(s, 5, 10);
    act(() => action(texts.bold).click());
    expect(s.view.state.doc.toString()).toBe("Some **words** here.");
    act(() => action(texts.italic).click());
    expect(s.view.state.doc.toString()).toBe("Some ***words*** here.");
    act(() => action(texts.bold).click());
    expect(s.view.state.doc.toString()).toBe("Some *words* here.");
    act(() => action(texts.link).click());
    expect(s.view.state.doc.toString()).toBe("Some *[words]()* here.");
    expect(s.view.state.selection.main.head).toBe("Some *[words](".length);

    act(() => s.view.dispatch({ selection: EditorSelection.range(0, 4) }));
    act(() => action(texts.private).click());
    const { start, end } = privacyMarkers;
    expect(s.view.state.doc.toString()).toBe(`${start}Some${end} *[words]()* here.`);
  });

  it("refuses Private for blank selections, with the reason", () => {
    const { s } = mount("Two  spaces");
    select(s, 3, 5);
    const button = action(texts.private);
    expect(button.getAttribute("aria-disabled")).toBe("true");
    expect(button.title).toBe(reasons.meaningfulWriting);
    act(() => button.click());
    expect(s.view.state.doc.toString()).toBe("Two  spaces");
  });

  it("only opens assistance from Ask, saying whether Private text stays out", () => {
    const { start, end } = privacyMarkers;
    const { s, asked } = mount(`Open ${start}secret${end} text`);
    select(s, 0, 4);
    expect(action(texts.ask).title).toBe(texts.askWithoutText);
    select(s, 0, 15);
    expect(action(texts.ask).title).toBe(texts.askPrivate);
    const before = s.view.state.doc.toString();
    act(() => action(texts.ask).click());
    expect(asked()).toBe(1);
    expect(s.view.state.doc.toString()).toBe(before);
  });

  it.each([
    ["open text", 0, 4, texts.askWithSelection, "true"],
    ["text touching Private writing", 0, 15, texts.askPrivate, "false"],
  ])("where Ask hands selections over, says whether %s goes along", (_n, from, to, title, goes) => {
    const { start, end } = privacyMarkers;
    const { s } = mount(`Open ${start}secret${end} text`, true);
    select(s, from, to);
    expect(action(texts.ask).title).toBe(title);
    expect(action(texts.ask).dataset.handsOver).toBe(goes);
  });
});
