// The callout's reading form: its type's icon, its title with bold, italic and code drawn, and
// its body lines. A quote's line that starts with a dash and a blank is its attribution.

import type { BlockRenderer, RenderedBlock } from "../../editor/surface/block-kinds";
import { inlineText } from "../../editor/widgets/inline-text";
import { widgetIcon, type WidgetIconName } from "../../editor/widgets/icons";
import { calloutHeading, parseCallout, type Callout } from "./callout-parse";
import "./callout.css";

const iconTypes: readonly WidgetIconName[] = ["note", "tip", "important", "warning", "quote"];

function iconFor(callout: Callout): WidgetIconName {
  const type = callout.type as WidgetIconName | null;
  return type !== null && iconTypes.includes(type) ? type : "note";
}

const attribution = /^[\u2014\u2013] /;

export function renderCallout(source: string): RenderedBlock {
  const parsed = parseCallout(source);
  if (!parsed.ok) throw new Error(parsed.error);
  const { callout } = parsed;
  const dom = document.createElement("div");
  dom.className = "callout-block";
  dom.dataset.type = callout.type ?? "note";
  const heading = document.createElement("div");
  heading.className = "callout-block__title";
  heading.append(widgetIcon(iconFor(callout)), inlineText(calloutHeading(callout)));
  dom.append(heading);
  for (const line of callout.body) {
    if (line.trim() === "") continue;
    const paragraph = document.createElement("p");
    paragraph.className =
      callout.type === "quote" && attribution.test(line)
        ? "callout-block__attribution"
        : "callout-block__line";
    paragraph.append(inlineText(line));
    dom.append(paragraph);
  }
  return { dom };
}

export const calloutBlockRenderer: BlockRenderer = {
  kind: "callout",
  title: () => "Callout",
  render: (context) => renderCallout(context.block.source),
};
