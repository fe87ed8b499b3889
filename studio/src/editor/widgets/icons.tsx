// The icons widgets draw, as SVG. Widgets are plain DOM inside the editor, so each icon is drawn
// once through React and its SVG is copied for every widget that shows it. Block kinds make
// their own sets with `widgetIconSet`.

import {
  AlertTriangle,
  ChevronDown,
  ChevronRight,
  Copy,
  FileCode,
  FileText,
  Info,
  Lightbulb,
  MessageSquareQuote,
  MoreHorizontal,
  Trash2,
  type LucideIcon,
} from "lucide-react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";

const drawings = {
  expand: ChevronRight,
  collapse: ChevronDown,
  copy: Copy,
  options: MoreHorizontal,
  editSource: FileCode,
  copyMarkdown: FileText,
  deleteBlock: Trash2,
  note: Info,
  tip: Lightbulb,
  important: Info,
  warning: AlertTriangle,
  quote: MessageSquareQuote,
  file: FileText,
} satisfies Record<string, LucideIcon>;

export type WidgetIconName = keyof typeof drawings;

/**
 * Draws every icon of a set once, when the set is made: before the Studio renders anything, so
 * the synchronous render cannot meet React in the middle of its own work (widgets are drawn
 * inside the editor's updates, which React's effects start). Each block kind makes its set when
 * its module loads.
 */
function drawAll<Name extends string>(
  set: Record<Name, LucideIcon>,
  size: number,
): Map<Name, SVGElement> {
  const drawn = new Map<Name, SVGElement>();
  if (typeof document === "undefined") return drawn;
  const names = Object.keys(set) as Name[];
  const container = document.createElement("div");
  const root = createRoot(container);
  try {
    flushSync(() =>
      root.render(
        names.map((name) => {
          const Drawing: LucideIcon = set[name];
          return (
            <span key={name} data-icon={name}>
              <Drawing size={size} aria-hidden="true" focusable="false" />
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

/**
 * The icons of a set as a function giving a fresh copy of the named icon, hidden from assistive
 * technology (its button has the name). An icon that could not be drawn leaves an empty slot;
 * a widget never fails over an icon.
 */
export function widgetIconSet<Name extends string>(
  set: Record<Name, LucideIcon>,
  size = 16,
): (name: Name) => Element {
  const drawn = drawAll(set, size);
  return (name) => {
    const svg = drawn.get(name);
    if (svg !== undefined) return svg.cloneNode(true) as SVGElement;
    const slot = document.createElement("span");
    slot.className = "widget-icon-slot";
    slot.setAttribute("aria-hidden", "true");
    return slot;
  };
}

/** The icons of the widget frame and the callout types. */
export const widgetIcon = widgetIconSet(drawings);
