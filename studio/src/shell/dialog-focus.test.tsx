// @vitest-environment happy-dom
import { act, useRef } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { focusFirst, handleDialogKey, keepTabInside, rememberFocus } from "./dialog-focus";
import { useDialogFocus, type DialogFocusOptions } from "./use-dialog-focus";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => document.body.replaceChildren());

function element<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  attributes: Record<string, string> = {},
): HTMLElementTagNameMap[K] {
  const made = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, value);
  return made;
}

/** A card with a disabled button first, then a field, a link-like control, a list and a button. */
function card() {
  const container = element("div");
  const controls = {
    off: element("button", { disabled: "" }),
    field: element("input"),
    tabbable: element("div", { tabindex: "0" }),
    untabbable: element("div", { tabindex: "-1" }),
    list: element("select"),
    last: element("button"),
  };
  container.append(...Object.values(controls));
  document.body.append(container);
  return { container, ...controls };
}

function keyEvent(key: string, shiftKey = false) {
  return { key, shiftKey, preventDefault: vi.fn(), stopPropagation: vi.fn() };
}

describe("giving the focus back", () => {
  it("returns the focus to the element that had it while it is still in the document", () => {
    const opener = document.body.appendChild(element("button"));
    opener.focus();
    const giveBack = rememberFocus();
    const { field } = card();
    field.focus();
    giveBack();
    expect(document.activeElement).toBe(opener);
  });

  it("leaves the focus alone when that element is gone or there was none", () => {
    const opener = document.body.appendChild(element("button"));
    const giveBackToGone = rememberFocus(opener);
    const giveBackToNone = rememberFocus(null);
    const { field } = card();
    field.focus();
    opener.remove();
    giveBackToGone();
    giveBackToNone();
    expect(document.activeElement).toBe(field);
  });
});

describe("focusing the first field", () => {
  it("skips disabled controls and says whether there was a field", () => {
    const { container, field } = card();
    expect(focusFirst(container)).toBe(true);
    expect(document.activeElement).toBe(field);
    expect(focusFirst(document.body.appendChild(element("div")))).toBe(false);
  });
});

describe("Tab stays inside", () => {
  it.each([
    { from: "last", shift: false, to: "field", wraps: true },
    { from: "field", shift: true, to: "last", wraps: true },
    { from: "field", shift: false, to: "field", wraps: false },
    { from: "tabbable", shift: true, to: "tabbable", wraps: false },
    { from: "list", shift: false, to: "list", wraps: false },
  ] as const)("$from with shift $shift goes to $to", ({ from, shift, to, wraps }) => {
    const controls = card();
    controls[from].focus();
    const event = keyEvent("Tab", shift);
    keepTabInside(controls.container, event);
    expect(document.activeElement).toBe(controls[to]);
    expect(event.preventDefault).toHaveBeenCalledTimes(wraps ? 1 : 0);
  });

  it("cycles through the narrower set a dialog names", () => {
    const { container, field, list } = card();
    list.focus();
    keepTabInside(container, keyEvent("Tab"), "input, select");
    expect(document.activeElement).toBe(field);
  });
});

describe("the keys every dialog shares", () => {
  it("closes on Escape and keeps the key from anything underneath", () => {
    const { container } = card();
    const onClose = vi.fn();
    const event = keyEvent("Escape");
    expect(handleDialogKey(container, event, onClose)).toBe(true);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(event.preventDefault).toHaveBeenCalled();
    expect(event.stopPropagation).toHaveBeenCalled();
  });

  it.each(["Enter", "ArrowDown", "a"])("leaves %s to the dialog", (key) => {
    const { container } = card();
    const onClose = vi.fn();
    const event = keyEvent(key);
    expect(handleDialogKey(container, event, onClose)).toBe(false);
    expect(onClose).not.toHaveBeenCalled();
    expect(event.preventDefault).not.toHaveBeenCalled();
    expect(event.stopPropagation).not.toHaveBeenCalled();
  });
});

describe("a React dialog holding the focus", () => {
  let root: Root | null = null;
  afterEach(() => {
    act(() => root?.unmount());
    root = null;
  });

  function Dialog(props: Omit<DialogFocusOptions, "first">) {
    const field = useRef<HTMLInputElement>(null);
    const onKeyDown = useDialogFocus({ ...props, first: () => field.current });
    return (
      <div role="dialog" onKeyDown={onKeyDown}>
        <input ref={field} aria-label="Name" />
        <button type="button">Done</button>
      </div>
    );
  }

  function open(props: Omit<DialogFocusOptions, "first">) {
    const opener = document.body.appendChild(element("button"));
    opener.focus();
    const host = document.body.appendChild(element("div"));
    root = createRoot(host);
    act(() => root!.render(<Dialog {...props} />));
    return { opener, host };
  }

  const press = (target: Element, key: string) =>
    act(() => {
      target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
    });

  it("takes the focus on opening, closes on Escape and gives the focus back when it goes", () => {
    const onClose = vi.fn(() => act(() => root!.render(null)));
    const { opener, host } = open({ onClose });
    const field = host.querySelector("input")!;
    expect(document.activeElement).toBe(field);
    const outside = vi.fn();
    document.body.addEventListener("keydown", outside);
    press(field, "Escape");
    document.body.removeEventListener("keydown", outside);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(outside).not.toHaveBeenCalled();
    expect(host.querySelector('[role="dialog"]')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it("keeps Tab inside while it is open", () => {
    const { host } = open({ onClose: vi.fn() });
    const done = host.querySelector("button")!;
    done.focus();
    press(done, "Tab");
    expect(document.activeElement).toBe(host.querySelector("input"));
  });

  it("leaves the focus where closing put it when it does not give it back", () => {
    const elsewhere = document.body.appendChild(element("textarea"));
    const { opener } = open({ onClose: vi.fn(), giveFocusBack: false });
    elsewhere.focus();
    act(() => root!.render(null));
    expect(document.activeElement).toBe(elsewhere);
    expect(document.activeElement).not.toBe(opener);
  });
});
