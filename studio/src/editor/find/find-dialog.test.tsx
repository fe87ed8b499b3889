// @vitest-environment happy-dom
import { runScopeHandlers } from "@codemirror/view";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { setViewMode } from "../surface/view-mode";
import { testSurface, type TestSurface } from "../toolbar/surface-fixture";
import { FindDialog } from "./find-dialog";
import { findTexts } from "./messages";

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

function mount(text: string): TestSurface {
  surface = testSurface(text);
  const host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  const id = surface.id;
  act(() => root!.render(<FindDialog documentId={id} />));
  return surface;
}

/** Mod-f as the editor's keymap receives it (Ctrl here, Command on macOS). */
function pressModF(surface: TestSurface) {
  const mac = /Mac/.test(navigator.platform);
  const event = new KeyboardEvent("keydown", { key: "f", ctrlKey: !mac, metaKey: mac });
  act(() => void runScopeHandlers(surface.view, event, "editor"));
}

const dialog = () => document.querySelector<HTMLElement>('[role="dialog"]');
const field = () =>
  document.querySelector<HTMLInputElement>(`input[aria-label="${findTexts.field}"]`)!;
const status = () => document.querySelector('[role="status"]')?.textContent;

function findNext(query: string) {
  const input = field();
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(input, query);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
  act(() => input.form!.requestSubmit());
}

function selected(surface: TestSurface) {
  const { from, to } = surface.view.state.selection.main;
  return [from, to];
}

describe("the find dialog", () => {
  it("opens with Mod-f, reports an absent text and selects a present one", () => {
    const s = mount("North wind. The north road. North again.");
    s.select(3);
    expect(dialog()).toBeNull();
    pressModF(s);
    expect(dialog()?.getAttribute("aria-label")).toBe(findTexts.title);
    expect(document.activeElement).toBe(field());

    findNext("south");
    expect(status()).toBe(findTexts.noMatch);
    expect(selected(s)).toEqual([3, 3]);

    // From the end of the selection, case-sensitive, then wrapping to the start once.
    findNext("North");
    expect(status()).toBe(findTexts.matched);
    expect(selected(s)).toEqual([28, 33]);
    findNext("North");
    expect(selected(s)).toEqual([0, 5]);
  });

  it("finds in Reading view too, and Escape closes it and returns to the editor", () => {
    const s = mount("Read only. Still searchable.");
    act(() => s.view.dispatch({ effects: setViewMode.of("reading") }));
    pressModF(s);
    findNext("Still");
    expect(status()).toBe(findTexts.matched);
    expect(selected(s)).toEqual([11, 16]);

    act(() =>
      field().dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })),
    );
    expect(dialog()).toBeNull();
    expect(s.view.hasFocus).toBe(true);
    expect(selected(s)).toEqual([11, 16]);
  });

  it("takes the focus again when Mod-f is pressed while it is open", () => {
    const s = mount("text");
    pressModF(s);
    act(() => s.view.focus());
    expect(document.activeElement).not.toBe(field());
    pressModF(s);
    expect(document.activeElement).toBe(field());
  });
});
