// The code block's own icons as SVG, drawn once through React when this module loads and copied
// for every block that shows them.

import { BarChart3, ClipboardCopy, Eraser, Play, Square, Table } from "lucide-react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";

const drawings = {
  run: Play,
  stop: Square,
  copyOutput: ClipboardCopy,
  clear: Eraser,
  table: Table,
  chart: BarChart3,
} as const;

export type CodeIconName = keyof typeof drawings;

function drawAll(): Map<CodeIconName, SVGElement> {
  const drawn = new Map<CodeIconName, SVGElement>();
  if (typeof document === "undefined") return drawn;
  const names = Object.keys(drawings) as CodeIconName[];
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

export function codeIcon(name: CodeIconName): Element {
  const svg = drawn.get(name);
  if (svg !== undefined) return svg.cloneNode(true) as SVGElement;
  const slot = document.createElement("span");
  slot.setAttribute("aria-hidden", "true");
  return slot;
}
