// The icons the table widget draws, as SVG. The widget is plain DOM inside the editor, so each
// icon is drawn once through React when this module loads and copied for every button.

import {
  ChartColumn,
  ChevronDown,
  Columns3,
  EllipsisVertical,
  Funnel,
  GripVertical,
  RotateCcw,
  Rows3,
  Settings2,
  type LucideIcon,
} from "lucide-react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";

const drawings = {
  grip: GripVertical,
  rowOptions: EllipsisVertical,
  columnOptions: ChevronDown,
  addRow: Rows3,
  addColumn: Columns3,
  filter: Funnel,
  restore: RotateCcw,
  chart: ChartColumn,
  settings: Settings2,
} satisfies Record<string, LucideIcon>;

export type TableIconName = keyof typeof drawings;

function drawAll(): Map<TableIconName, SVGElement> {
  const drawn = new Map<TableIconName, SVGElement>();
  if (typeof document === "undefined") return drawn;
  const names = Object.keys(drawings) as TableIconName[];
  const container = document.createElement("div");
  const root = createRoot(container);
  try {
    flushSync(() =>
      root.render(
        names.map((name) => {
          const Drawing = drawings[name];
          return (
            <span key={name} data-icon={name}>
              <Drawing size={14} aria-hidden="true" focusable="false" />
            </span>
          );
        }),
      ),
    );
    for (const name of names) {
      const svg = container.querySelector(`[data-icon="${name}"] svg`);
      if (svg instanceof SVGElement) drawn.set(name, svg);
    }
  } finally {
    root.unmount();
  }
  return drawn;
}

const drawn = drawAll();

/** A fresh copy of the named icon; one that could not be drawn leaves an empty slot. */
export function tableIcon(name: TableIconName): Element {
  const svg = drawn.get(name);
  if (svg !== undefined) return svg.cloneNode(true) as SVGElement;
  const slot = document.createElement("span");
  slot.setAttribute("aria-hidden", "true");
  return slot;
}
