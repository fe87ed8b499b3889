// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { findDialogState } from "../find/find-state";
import { viewModeField } from "../surface/view-mode";
import { EditorToolbar } from "./editor-toolbar";
import { toolbarTexts, viewTexts } from "./messages";
import { testSurface, type TestSurface } from "./surface-fixture";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let surface: TestSurface | null = null;
const clientWidth = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientWidth");

afterEach(() => {
  act(() => root?.unmount());
  root = null;
  surface?.destroy();
  surface = null;
  document.body.replaceChildren();
  if (clientWidth) Object.defineProperty(HTMLElement.prototype, "clientWidth", clientWidth);
  else Reflect.deleteProperty(HTMLElement.prototype, "clientWidth");
});

/** Draws the toolbar as wide as `width` CSS pixels. */
function mount(width: number) {
  Object.defineProperty(HTMLElement.prototype, "clientWidth", {
    configurable: true,
    get(this: Element) {
      return this.classList.contains("toolbar") ? width : 0;
    },
  });
  const s = testSurface("Some text");
  surface = s;
  let focusToggles = 0;
  const host = document.body.appendChild(document.createElement("div"));
  root = createRoot(host);
  act(() =>
    root!.render(
      <EditorToolbar
        buffer={s.document}
        totalFocus={false}
        onToggleTotalFocus={() => (focusToggles += 1)}
      />,
    ),
  );
  return { s, focusToggles: () => focusToggles };
}

const toolbar = () => document.querySelector<HTMLElement>('[role="toolbar"]')!;
const control = (name: string) =>
  [...toolbar().querySelectorAll<HTMLElement>("button, [role^='menuitem']")].find(
    (element) => element.getAttribute("aria-label") === name || element.textContent === name,
  );
const mode = (s: TestSurface) => s.view.state.field(viewModeField);
const click = (element: HTMLElement | undefined) => {
  if (element === undefined) throw new Error("no such control");
  act(() => element.click());
};

describe("the editor toolbar", () => {
  it("switches views with pressed state, and read-only views disable writing tools", () => {
    const { s } = mount(1000);
    expect(toolbar().dataset["tier"]).toBe("full");
    expect(toolbar().getAttribute("aria-label")).toBe(toolbarTexts.label);
    expect(control(viewTexts.continuous.label)?.getAttribute("aria-pressed")).toBe("true");
    click(control(viewTexts.reading.label));
    expect(mode(s)).toBe("reading");
    expect(control(viewTexts.reading.label)?.getAttribute("aria-pressed")).toBe("true");
    expect(control(viewTexts.continuous.label)?.getAttribute("aria-pressed")).toBe("false");
    const bold = control(toolbarTexts.bold);
    expect(bold?.getAttribute("aria-disabled")).toBe("true");
    expect(bold?.title).toBe(toolbarTexts.readOnly);
    s.select(0, 4);
    click(bold);
    expect(s.view.state.doc.toString()).toBe("Some text");
    // Find works in every view.
    click(control(toolbarTexts.find));
    expect(findDialogState(s.view).open).toBe(true);
  });

  it("writes bold through its button in an editable view", () => {
    const { s } = mount(1000);
    s.select(0, 4);
    click(control(toolbarTexts.bold));
    expect(s.view.state.doc.toString()).toBe("**Some** text");
  });

  it("folds the views into a menu when condensed", () => {
    const { s } = mount(600);
    expect(toolbar().dataset["tier"]).toBe("condensed");
    expect(control(viewTexts.page.label)).toBeUndefined();
    const views = control(toolbarTexts.views)!;
    expect(views.getAttribute("aria-haspopup")).toBe("menu");
    click(views);
    expect(views.getAttribute("aria-expanded")).toBe("true");
    const items = [...toolbar().querySelectorAll('[role="menuitemradio"]')];
    expect(items.map((item) => [item.textContent, item.getAttribute("aria-checked")])).toEqual([
      ["Continuous", "true"],
      ["Page", "false"],
      ["Reading", "false"],
      ["Source", "false"],
    ]);
    expect(document.activeElement).toBe(items[0]);
    click(items[3] as HTMLElement);
    expect(mode(s)).toBe("source");
    expect(toolbar().querySelector('[role="menu"]')).toBeNull();
    expect(document.activeElement).toBe(views);
  });

  it.each<[number, string, string[]]>([
    // Indent and outdent always start in the overflow menu; whole groups follow by tier.
    [
      500,
      "minimal",
      [
        "Increase indent",
        "Decrease indent",
        "Export",
        "Continuous",
        "Page",
        "Reading",
        "Source",
        "Total Focus",
      ],
    ],
    [
      400,
      "essential",
      [
        "Link",
        "Bulleted list",
        "Numbered list",
        "Task list",
        "Increase indent",
        "Decrease indent",
        "Comment",
        "Export",
        "Continuous",
        "Page",
        "Reading",
        "Source",
        "Total Focus",
      ],
    ],
  ])("moves groups into the overflow menu at %d pixels (%s)", (width, tier, overflowed) => {
    const { focusToggles } = mount(width);
    expect(toolbar().dataset["tier"]).toBe(tier);
    click(control(toolbarTexts.more));
    const items = [...toolbar().querySelectorAll('[role="menu"] [role^="menuitem"]')];
    expect(items.map((item) => item.textContent)).toEqual(overflowed);
    click(items.at(-1) as HTMLElement);
    expect(focusToggles()).toBe(1);
  });

  it("moves between its tools with the arrow keys", () => {
    mount(1000);
    const tools = [...toolbar().querySelectorAll<HTMLElement>("[data-toolbar-item]")];
    act(() => tools[0]!.focus());
    const press = (key: string) =>
      act(() => {
        document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
      });
    press("ArrowRight");
    expect(document.activeElement).toBe(tools[1]);
    press("ArrowLeft");
    press("ArrowLeft");
    expect(document.activeElement).toBe(tools.at(-1));
    press("Home");
    expect(document.activeElement).toBe(tools[0]);
  });
});
