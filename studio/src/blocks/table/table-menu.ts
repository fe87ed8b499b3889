// A small popup menu for the table widget's header and rows: a button that opens a list of
// actions, reachable by keyboard (arrows move, Escape closes), closed by a click elsewhere.
// Beside it, the plain buttons the widget's controls share.

export interface MenuItem {
  readonly label: string;
  readonly disabled?: boolean;
  readonly run: () => void;
}

let openMenu: (() => void) | null = null;

export function menuButton(
  className: string,
  label: string,
  content: Node,
  items: () => readonly MenuItem[],
): HTMLElement {
  const wrapper = document.createElement("span");
  wrapper.className = "table-menu";
  const button = document.createElement("button");
  button.type = "button";
  button.className = className;
  button.title = label;
  button.setAttribute("aria-label", label);
  button.setAttribute("aria-haspopup", "menu");
  button.setAttribute("aria-expanded", "false");
  button.append(content);
  const menu = document.createElement("div");
  menu.className = "table-menu__list";
  menu.setAttribute("role", "menu");
  menu.setAttribute("aria-label", label);
  menu.hidden = true;

  const outside = (event: MouseEvent) => {
    if (!wrapper.contains(event.target as Node)) close();
  };
  const close = () => {
    if (menu.hidden) return;
    menu.hidden = true;
    menu.replaceChildren();
    button.setAttribute("aria-expanded", "false");
    document.removeEventListener("mousedown", outside, true);
    if (openMenu === close) openMenu = null;
  };
  const open = () => {
    openMenu?.();
    for (const item of items()) {
      const entry = document.createElement("button");
      entry.type = "button";
      entry.className = "table-menu__item";
      entry.setAttribute("role", "menuitem");
      entry.textContent = item.label;
      entry.disabled = item.disabled === true;
      entry.addEventListener("mousedown", (event) => event.preventDefault());
      entry.addEventListener("click", () => {
        close();
        item.run();
      });
      menu.append(entry);
    }
    menu.hidden = false;
    button.setAttribute("aria-expanded", "true");
    document.addEventListener("mousedown", outside, true);
    openMenu = close;
    menu.querySelector<HTMLElement>("[role=menuitem]:not([disabled])")?.focus();
  };
  button.addEventListener("click", (event) => {
    event.preventDefault();
    if (menu.hidden) open();
    else close();
  });
  menu.addEventListener("keydown", (event) => {
    if (event.key === "Escape") {
      event.preventDefault();
      close();
      button.focus();
      return;
    }
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    const entries = [...menu.querySelectorAll<HTMLElement>("[role=menuitem]:not([disabled])")];
    const at = entries.indexOf(document.activeElement as HTMLElement);
    const step = event.key === "ArrowDown" ? 1 : entries.length - 1;
    entries[(at + step) % entries.length]?.focus();
  });
  wrapper.append(button, menu);
  return wrapper;
}

export function textButton(className: string, label: string, onClick: () => void) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = className;
  button.textContent = label;
  button.addEventListener("click", (event) => {
    event.preventDefault();
    onClick();
  });
  return button;
}

export function iconButton(className: string, label: string, icon: Element, onClick: () => void) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = className;
  button.title = label;
  button.setAttribute("aria-label", label);
  button.append(icon);
  button.addEventListener("click", (event) => {
    event.preventDefault();
    onClick();
  });
  return button;
}
