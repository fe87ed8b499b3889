// @vitest-environment happy-dom
import { act, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { movedPosition, useResultList } from "./use-result-list";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("moving the highlighted row", () => {
  it.each([
    { key: "ArrowDown", from: 0, count: 3, to: 1 },
    { key: "ArrowDown", from: 2, count: 3, to: 0 },
    { key: "ArrowUp", from: 0, count: 3, to: 2 },
    { key: "ArrowUp", from: 2, count: 3, to: 1 },
    { key: "PageDown", from: 1, count: 20, to: 9 },
    { key: "PageDown", from: 15, count: 20, to: 19 },
    { key: "PageUp", from: 10, count: 20, to: 2 },
    { key: "PageUp", from: 3, count: 20, to: 0 },
    { key: "ArrowDown", from: 0, count: 0, to: null },
    { key: "Enter", from: 0, count: 3, to: null },
    { key: "Home", from: 2, count: 3, to: null },
  ])("$key from $from of $count rows goes to $to", ({ key, from, count, to }) => {
    expect(movedPosition(key, from, count)).toBe(to);
  });
});

describe("a search dialog's list", () => {
  let root: Root | null = null;
  afterEach(() => {
    act(() => root?.unmount());
    root = null;
    document.body.replaceChildren();
  });

  function List(props: { items: string[]; onOpen: (item: string) => void; onClose: () => void }) {
    const [active, setActive] = useState(0);
    const { listId, onKeyDown, combobox, option } = useResultList({ ...props, active, setActive });
    return (
      <div role="dialog" onKeyDown={onKeyDown}>
        <input {...combobox} aria-label="Find" />
        <div id={listId} role="listbox">
          {props.items.map((item, index) => (
            <div key={item} {...option(index, item)}>
              {item}
            </div>
          ))}
        </div>
      </div>
    );
  }

  function open(items: string[]) {
    const onOpen = vi.fn();
    const onClose = vi.fn();
    const host = document.body.appendChild(document.createElement("div"));
    root = createRoot(host);
    act(() => root!.render(<List items={items} onOpen={onOpen} onClose={onClose} />));
    const input = host.querySelector("input")!;
    const press = (key: string) =>
      act(() => {
        input.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
      });
    return { input, press, onOpen, onClose };
  }

  it("ties the focused input to the highlighted row and opens it on Enter", () => {
    const { input, press, onOpen } = open(["alpha", "beta", "gamma"]);
    expect(document.activeElement).toBe(input);
    expect(input.getAttribute("role")).toBe("combobox");
    expect(input.getAttribute("aria-expanded")).toBe("true");
    press("ArrowUp");
    const highlighted = document.getElementById(input.getAttribute("aria-activedescendant")!);
    expect(highlighted?.textContent).toBe("gamma");
    expect(highlighted?.getAttribute("aria-selected")).toBe("true");
    expect(input.getAttribute("aria-controls")).toBe(highlighted?.parentElement?.id);
    press("Enter");
    expect(onOpen).toHaveBeenCalledWith("gamma");
  });

  it("highlights the row under the mouse and opens the one clicked, keeping the focus", () => {
    const { input, onOpen } = open(["alpha", "beta", "gamma"]);
    const rows = [...document.querySelectorAll<HTMLElement>('[role="option"]')];
    act(() => {
      rows[1]!.dispatchEvent(new MouseEvent("mousemove", { bubbles: true }));
    });
    expect(rows.map((row) => row.hasAttribute("data-active"))).toEqual([false, true, false]);
    expect(input.getAttribute("aria-activedescendant")).toBe(rows[1]!.id);
    const press = new MouseEvent("mousedown", { bubbles: true, cancelable: true });
    act(() => {
      rows[2]!.dispatchEvent(press);
      rows[2]!.click();
    });
    expect(press.defaultPrevented).toBe(true);
    expect(onOpen).toHaveBeenCalledWith("gamma");
  });

  it("opens nothing and names no row when the list is empty, and Escape closes", () => {
    const { input, press, onOpen, onClose } = open([]);
    expect(input.getAttribute("aria-expanded")).toBe("false");
    expect(input.hasAttribute("aria-activedescendant")).toBe(false);
    press("Enter");
    expect(onOpen).not.toHaveBeenCalled();
    press("Escape");
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
