// The frame every drawn block has: a header with collapse, copy and the options menu, and a body
// the block's renderer fills. The frame only builds DOM and reports the writer's choices; what a
// choice does to the document is the widget's business.

import { blockTexts } from "../surface/messages";
import { widgetIcon, type WidgetIconName } from "./icons";

export type BlockAction = "toggle" | "copy" | "edit-source" | "copy-markdown" | "delete";

export interface BlockFrameOptions {
  readonly title: string;
  readonly kind: string;
  readonly collapsed: boolean;
  readonly readOnly: boolean;
  readonly onAction: (action: BlockAction) => void;
}

export interface BlockFrame {
  readonly dom: HTMLElement;
  readonly body: HTMLElement;
}

function iconButton(
  className: string,
  label: string,
  icon: WidgetIconName,
  onClick: () => void,
): HTMLButtonElement {
  const button = document.createElement("button");
  button.type = "button";
  button.className = className;
  button.title = label;
  button.setAttribute("aria-label", label);
  button.append(widgetIcon(icon));
  button.addEventListener("mousedown", (event) => event.preventDefault());
  button.addEventListener("click", (event) => {
    event.preventDefault();
    onClick();
  });
  return button;
}

const menuItems: readonly {
  action: BlockAction;
  label: string;
  icon: WidgetIconName;
  edits: boolean;
}[] = [
  { action: "edit-source", label: blockTexts.editSource, icon: "editSource", edits: false },
  { action: "copy-markdown", label: blockTexts.copyMarkdown, icon: "copyMarkdown", edits: false },
  { action: "delete", label: blockTexts.deleteBlock, icon: "deleteBlock", edits: true },
];

function optionsMenu(options: BlockFrameOptions): HTMLElement {
  const wrapper = document.createElement("div");
  wrapper.className = "block-frame__options";
  const menu = document.createElement("div");
  menu.className = "block-frame__menu";
  menu.setAttribute("role", "menu");
  menu.setAttribute("aria-label", blockTexts.options);
  menu.hidden = true;
  const close = () => {
    menu.hidden = true;
    toggle.setAttribute("aria-expanded", "false");
    document.removeEventListener("mousedown", outside, true);
  };
  const outside = (event: MouseEvent) => {
    if (!wrapper.contains(event.target as Node)) close();
  };
  const toggle = iconButton("block-frame__button", blockTexts.options, "options", () => {
    if (!menu.hidden) return close();
    menu.hidden = false;
    toggle.setAttribute("aria-expanded", "true");
    document.addEventListener("mousedown", outside, true);
    menu.querySelector<HTMLElement>("[role=menuitem]:not([disabled])")?.focus();
  });
  toggle.setAttribute("aria-haspopup", "menu");
  toggle.setAttribute("aria-expanded", "false");
  for (const item of menuItems) {
    const button = document.createElement("button");
    button.type = "button";
    button.className = "block-frame__menu-item";
    button.setAttribute("role", "menuitem");
    button.dataset.action = item.action;
    // The icon takes the place the label's leading blank leaves for it.
    button.append(widgetIcon(item.icon), item.label);
    button.disabled = item.edits && options.readOnly;
    button.addEventListener("mousedown", (event) => event.preventDefault());
    button.addEventListener("click", () => {
      close();
      options.onAction(item.action);
    });
    menu.append(button);
  }
  menu.addEventListener("keydown", (event) => {
    if (event.key === "Escape") {
      close();
      toggle.focus();
      return;
    }
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    const items = [...menu.querySelectorAll<HTMLElement>("[role=menuitem]:not([disabled])")];
    const at = items.indexOf(document.activeElement as HTMLElement);
    const next = (at + (event.key === "ArrowDown" ? 1 : items.length - 1)) % items.length;
    items[next]?.focus();
  });
  wrapper.append(toggle, menu);
  return wrapper;
}

export function blockFrame(options: BlockFrameOptions): BlockFrame {
  const dom = document.createElement("div");
  dom.className = "block-frame";
  dom.dataset.kind = options.kind;
  dom.dataset.collapsed = String(options.collapsed);
  const header = document.createElement("div");
  header.className = "block-frame__header";
  const collapseLabel = options.collapsed ? blockTexts.expand : blockTexts.collapse;
  const collapse = iconButton(
    "block-frame__button",
    collapseLabel,
    options.collapsed ? "expand" : "collapse",
    () => options.onAction("toggle"),
  );
  collapse.setAttribute("aria-expanded", String(!options.collapsed));
  const title = document.createElement("span");
  title.className = "block-frame__title";
  title.textContent = options.title;
  const copy = iconButton("block-frame__button", blockTexts.copy, "copy", () =>
    options.onAction("copy"),
  );
  header.append(collapse, title, copy, optionsMenu(options));
  const body = document.createElement("div");
  body.className = "block-frame__body";
  body.hidden = options.collapsed;
  dom.append(header, body);
  return { dom, body };
}

/** The plain box a block falls back to: its source, exactly as written. */
export function sourceBox(source: string): HTMLElement {
  const pre = document.createElement("pre");
  pre.className = "block-source";
  pre.textContent = source;
  return pre;
}

/** What a block shows where its host cannot draw it. */
export function unavailableBox(title: string): HTMLElement {
  const box = document.createElement("div");
  box.className = "block-unavailable";
  const name = document.createElement("strong");
  name.textContent = title;
  const note = document.createElement("p");
  note.textContent = blockTexts.openInDesktop;
  box.append(name, note);
  return box;
}
