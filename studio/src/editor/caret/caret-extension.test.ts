// @vitest-environment happy-dom
import { EditorSelection } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setViewMode } from "../surface/view-mode";
import { testSurface, type TestSurface } from "../toolbar/surface-fixture";
import { caretClasses, caretIdleDelay } from "./caret-extension";
import { caretSettings } from "./caret-settings";

let surface: TestSurface;
const classes = () => surface.view.scrollDOM.classList;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance", "Date"] });
  caretSettings.set({ blink: true, typewriterScroll: false });
  surface = testSurface("one two three");
});
afterEach(() => {
  surface.destroy();
  vi.useRealTimers();
});

describe("the caret", () => {
  it("rests solid while the writer types or moves and goes idle after the pause", () => {
    vi.advanceTimersByTime(caretIdleDelay);
    expect(classes().contains(caretClasses.idle)).toBe(true);
    surface.view.dispatch({ changes: { from: 3, insert: "!" } });
    expect(classes().contains(caretClasses.idle)).toBe(false);
    vi.advanceTimersByTime(caretIdleDelay - 100);
    surface.select(1);
    vi.advanceTimersByTime(caretIdleDelay - 1);
    expect(classes().contains(caretClasses.idle)).toBe(false);
    vi.advanceTimersByTime(1);
    expect(classes().contains(caretClasses.idle)).toBe(true);
  });

  it("stays steady when blinking is off or motion is reduced", () => {
    expect(classes().contains(caretClasses.steady)).toBe(false);
    caretSettings.set({ blink: false, typewriterScroll: false });
    expect(classes().contains(caretClasses.steady)).toBe(true);
    caretSettings.set({ blink: true, typewriterScroll: false });
    expect(classes().contains(caretClasses.steady)).toBe(false);
  });

  it("leaves room below the text for typewriter scrolling in continuous and source views", () => {
    caretSettings.set({ blink: true, typewriterScroll: true });
    expect(classes().contains(caretClasses.typewriter)).toBe(true);
    surface.view.dispatch({ effects: setViewMode.of("page") });
    expect(classes().contains(caretClasses.typewriter)).toBe(false);
    surface.view.dispatch({ effects: setViewMode.of("source") });
    expect(classes().contains(caretClasses.typewriter)).toBe(true);
    surface.view.dispatch({ effects: setViewMode.of("reading") });
    expect(classes().contains(caretClasses.typewriter)).toBe(false);
  });

  it("adds a selection range on Alt+click, not on a plain or Ctrl click", () => {
    const adds = surface.view.state.facet(EditorView.clickAddsSelectionRange)[0]!;
    expect(adds(new MouseEvent("mousedown", { altKey: true }))).toBe(true);
    expect(adds(new MouseEvent("mousedown", { ctrlKey: true }))).toBe(false);
    expect(adds(new MouseEvent("mousedown"))).toBe(false);
    surface.view.dispatch({
      selection: EditorSelection.create([EditorSelection.cursor(1), EditorSelection.cursor(5)]),
    });
    expect(surface.view.state.selection.ranges.length).toBe(2);
  });
});
