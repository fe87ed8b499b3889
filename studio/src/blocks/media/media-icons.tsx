// The icons of the media block's actions, as SVG. Drawn once through React when the block kinds
// load (outside any render of the Studio) and copied for every block that shows them.

import { Download, ExternalLink, Info, Maximize2, type LucideIcon } from "lucide-react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";

const drawings = {
  fullScreen: Maximize2,
  download: Download,
  open: ExternalLink,
  details: Info,
} satisfies Record<string, LucideIcon>;

export type MediaIconName = keyof typeof drawings;

function drawAll(): Map<MediaIconName, SVGElement> {
  const drawn = new Map<MediaIconName, SVGElement>();
  if (typeof document === "undefined") return drawn;
  const names = Object.keys(drawings) as MediaIconName[];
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

/** A fresh copy of the icon; an icon that could not be drawn leaves an empty slot. */
export function mediaIcon(name: MediaIconName): Element {
  const svg = drawn.get(name);
  if (svg !== undefined) return svg.cloneNode(true) as SVGElement;
  const slot = document.createElement("span");
  slot.setAttribute("aria-hidden", "true");
  return slot;
}
