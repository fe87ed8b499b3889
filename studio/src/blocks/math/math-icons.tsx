// The math block's icons, as SVG. The block is plain DOM inside the editor, so each icon is drawn
// once through React when this module loads and its SVG is copied for every button.

import {
  Check,
  ChartLine,
  ClipboardCopy,
  Copy,
  Keyboard,
  Pencil,
  RefreshCw,
  SlidersHorizontal,
  Sparkles,
  Unlink,
  X,
  type LucideIcon,
} from "lucide-react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";

const drawings = {
  edit: Pencil,
  copyLatex: Copy,
  copyEquation: ClipboardCopy,
  plot: ChartLine,
  settings: SlidersHorizontal,
  refresh: RefreshCw,
  detach: Unlink,
  close: X,
  accept: Check,
  keyboard: Keyboard,
  suggestion: Sparkles,
} satisfies Record<string, LucideIcon>;

export type MathIconName = keyof typeof drawings;

function drawAll(): Map<MathIconName, SVGElement> {
  const drawn = new Map<MathIconName, SVGElement>();
  if (typeof document === "undefined") return drawn;
  const names = Object.keys(drawings) as MathIconName[];
  const container = document.createElement("div");
  const root = createRoot(container);
  try {
    flushSync(() =>
      root.render(
        names.map((name) => {
          const Drawing = drawings[name];
          return (
            <span key={name} data-icon={name}>
              <Drawing size={16} aria-hidden="true" focusable="false" />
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

/** A fresh copy of the icon; a missing drawing leaves an empty slot rather than failing. */
export function mathIcon(name: MathIconName): Element {
  const svg = drawn.get(name);
  if (svg !== undefined) return svg.cloneNode(true) as SVGElement;
  const slot = document.createElement("span");
  slot.setAttribute("aria-hidden", "true");
  return slot;
}
