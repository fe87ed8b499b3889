// @vitest-environment happy-dom
import { EditorSelection, EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { setViewMode } from "../surface/view-mode";
import { privateText } from "../private/private-text";
import { InsertionDialog } from "./insertion-dialog";
import { insertionDialogFor, insertionDialogLifetime } from "./insertion-store";
import { insertionTexts } from "./messages";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let view: EditorView | null = null;
afterEach(() => {
  act(() => root?.unmount());
  view?.destroy();
  root = null;
  view = null;
  document.body.replaceChildren();
});

function mount(doc: string, from: number, to = from) {
  const id = `doc-${Math.random()}`;
  const current = new EditorView({
    parent: document.body,
    state: EditorState.create({
      doc,
      selection: EditorSelection.single(from, to),
      extensions: [privateText(), insertionDialogLifetime(id)],
    }),
  });
  view = current;
  const editor = {
    id,
    get state() {
      return current.state;
    },
    dispatch: (spec: Parameters<EditorView["dispatch"]>[0]) => current.dispatch(spec),
    focus: () => current.focus(),
  };
  const host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  act(() => root!.render(<InsertionDialog editor={editor} />));
  return { view: current, store: insertionDialogFor(id) };
}

const dialog = () => document.querySelector<HTMLElement>('[role="dialog"]');
const field = (name: string) => document.querySelector<HTMLInputElement>(`input[name="${name}"]`)!;

function type(input: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function submit() {
  act(() => document.querySelector("form")!.requestSubmit());
}

describe("the insertion dialog", () => {
  it("inserts a file link over the selection and gives the caret back to the editor", () => {
    const { view, store } = mount("Read the plan today.", 9, 13);
    expect(dialog()).toBeNull();
    act(() => store.openInsertionDialog("file"));
    expect(dialog()?.getAttribute("aria-labelledby")).toBeTruthy();
    expect(document.getElementById(dialog()!.getAttribute("aria-labelledby")!)?.textContent).toBe(
      insertionTexts.fileTitle,
    );
    expect(field("text").value).toBe("plan");
    type(field("target"), "plans/spring plan.pdf");
    submit();
    expect(view.state.doc.toString()).toBe("Read the [plan](<plans/spring plan.pdf>) today.");
    expect(dialog()).toBeNull();
    expect(view.hasFocus).toBe(true);
  });

  it("keeps the dialog open with the reason when the image has no description", () => {
    const { view, store } = mount("Intro", 5);
    act(() => store.openInsertionDialog("image"));
    submit();
    expect(document.querySelector('[role="alert"]')?.textContent).toBe(insertionTexts.emptyTarget);
    type(field("target"), "cover.png");
    submit();
    expect(document.querySelector('[role="alert"]')?.textContent).toBe(
      insertionTexts.missingDescription,
    );
    expect(field("text").getAttribute("aria-invalid")).toBe("true");
    expect(view.state.doc.toString()).toBe("Intro");
  });

  it("warns about an absolute path while it is typed, and still inserts it", () => {
    const { view, store } = mount("", 0);
    act(() => store.openInsertionDialog("image"));
    type(field("target"), "/home/ada/cover.png");
    expect(document.querySelector('[role="status"]')?.textContent).toBe(
      insertionTexts.absoluteTarget,
    );
    type(field("text"), "Cover");
    submit();
    expect(view.state.doc.toString()).toBe("![Cover](/home/ada/cover.png)");
  });

  it("cancels with Escape, changing nothing", () => {
    const { view, store } = mount("Text", 4);
    act(() => store.openInsertionDialog("file"));
    type(field("target"), "a.pdf");
    act(() => {
      field("target").dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    expect(dialog()).toBeNull();
    expect(store.getSnapshot()).toBeNull();
    expect(view.state.doc.toString()).toBe("Text");
    expect(view.hasFocus).toBe(true);
  });

  it("changes nothing in Reading view", () => {
    const { view, store } = mount("Text", 4);
    view.dispatch({ effects: setViewMode.of("reading") });
    act(() => store.openInsertionDialog("file"));
    type(field("target"), "a.pdf");
    submit();
    expect(view.state.doc.toString()).toBe("Text");
  });

  it("closes when the editor goes away", () => {
    const { store } = mount("Text", 4);
    act(() => store.openInsertionDialog("file"));
    act(() => view?.destroy());
    view = null;
    expect(store.getSnapshot()).toBeNull();
    expect(dialog()).toBeNull();
  });
});
