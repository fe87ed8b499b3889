// A menu behind one toolbar button: the folded block style and views, and the overflow. The
// arrow keys, Home and End move through its items, Escape closes it and gives the focus back to
// its button, and a press outside closes it.

import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from "react";

export interface ToolbarMenuItem {
  readonly key: string;
  readonly label: string;
  readonly icon?: ReactNode;
  readonly kind: "action" | "radio" | "check";
  readonly checked?: boolean;
  /** Why the item cannot run now; null when it can. */
  readonly disabledReason?: string | null;
  readonly run: () => void;
}

const roles = { action: "menuitem", radio: "menuitemradio", check: "menuitemcheckbox" } as const;

export function ToolbarMenu({
  label,
  button,
  items,
}: {
  label: string;
  button: ReactNode;
  items: readonly ToolbarMenuItem[];
}) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const menuId = useId();

  const menuItems = () => [
    ...(root.current?.querySelectorAll<HTMLElement>("[data-menu-item]") ?? []),
  ];

  useEffect(() => {
    if (!open) return;
    const first =
      menuItems().find((item) => item.getAttribute("aria-checked") === "true") ?? menuItems()[0];
    first?.focus();
    const onPointer = (event: PointerEvent) => {
      if (!(event.target instanceof Node) || !root.current?.contains(event.target)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointer, true);
    return () => document.removeEventListener("pointerdown", onPointer, true);
  }, [open]);

  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) trigger.current?.focus();
  };

  const onMenuKey = (event: KeyboardEvent) => {
    const list = menuItems();
    const index = list.findIndex((item) => item === document.activeElement);
    const move = (to: number) => list[(to + list.length) % list.length]?.focus();
    if (event.key === "ArrowDown") move(index + 1);
    else if (event.key === "ArrowUp") move(index - 1);
    else if (event.key === "Home") move(0);
    else if (event.key === "End") move(list.length - 1);
    else if (event.key === "Escape") close(true);
    else if (event.key === "Tab") {
      close(false);
      return;
    } else return;
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <div className="toolbar-menu" ref={root}>
      <button
        ref={trigger}
        type="button"
        className="toolbar__button"
        data-toolbar-item=""
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        aria-label={label}
        title={label}
        onClick={() => setOpen(!open)}
        onKeyDown={(event) => {
          if (event.key === "ArrowDown" && !open) {
            event.preventDefault();
            setOpen(true);
          }
        }}
      >
        {button}
      </button>
      {open ? (
        <div
          className="toolbar-menu__list"
          role="menu"
          id={menuId}
          aria-label={label}
          onKeyDown={onMenuKey}
        >
          {items.map((item) => {
            const disabled = item.disabledReason != null;
            return (
              <button
                key={item.key}
                type="button"
                role={roles[item.kind]}
                data-menu-item=""
                tabIndex={-1}
                className="toolbar-menu__item"
                aria-checked={item.kind === "action" ? undefined : item.checked === true}
                aria-disabled={disabled || undefined}
                title={item.disabledReason ?? undefined}
                onClick={() => {
                  if (disabled) return;
                  close(true);
                  item.run();
                }}
              >
                {item.icon}
                <span>{item.label}</span>
              </button>
            );
          })}
        </div>
      ) : null}
    </div>
  );
}
