// The callout widget: its type's icon, its title with bold, italic and code drawn, and its body
// lines (a quote's line that starts with a dash and a blank is its attribution). Clicking the
// text edits the body in place; every keystroke writes the whole callout back, and the widget
// keeps its editor across those writes so the writer's caret stays where it is.

import type {
  BlockRenderContext,
  BlockRenderer,
  RenderedBlock,
} from "../../editor/surface/block-kinds";
import { inlineText } from "../../editor/widgets/inline-text";
import { widgetIcon, type WidgetIconName } from "../../editor/widgets/icons";
import { calloutHeading, parseCallout, type Callout } from "./callout-parse";
import { calloutWarnings, serialiseCallout, withCalloutBody } from "./callout-write";
import { calloutDefinition } from "../definitions/callout-definition";
import { coreCalloutTypes } from "../../editor/scan/callout-types";
import { calloutTexts } from "./messages";
import "./callout.css";

/** The core types have icons of their own; every other type is drawn with the note's. */
function iconFor(callout: Callout): WidgetIconName {
  const core = coreCalloutTypes.find((type) => type.token === callout.type);
  return core === undefined ? "note" : (core.token as WidgetIconName);
}

const attribution = /^[\u2014\u2013] /;

/** What drawing a callout needs from the surface. */
export interface CalloutSurface {
  readonly source: string;
  readonly readOnly: boolean;
  readonly replaceSource: (text: string) => void;
}

function bodyLines(callout: Callout): HTMLElement[] {
  const lines: HTMLElement[] = [];
  for (const line of callout.body) {
    if (line.trim() === "") continue;
    const paragraph = document.createElement("p");
    paragraph.className =
      callout.type === "quote" && attribution.test(line)
        ? "callout-block__attribution"
        : "callout-block__line";
    paragraph.append(inlineText(line));
    lines.push(paragraph);
  }
  return lines;
}

function heading(callout: Callout): HTMLElement {
  const title = document.createElement("div");
  title.className = "callout-block__title";
  title.append(widgetIcon(iconFor(callout)), inlineText(calloutHeading(callout)));
  return title;
}

function sameLines(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((line, i) => line === b[i]);
}

export function drawCallout(surface: CalloutSurface): RenderedBlock {
  const parsed = parseCallout(surface.source);
  if (!parsed.ok) throw new Error(parsed.error);
  let callout = parsed.callout;
  let replaceSource = surface.replaceSource;
  let editor: HTMLTextAreaElement | null = null;

  const dom = document.createElement("div");
  dom.className = "callout-block";
  dom.dataset.type = callout.type ?? "note";
  dom.dataset.fold = callout.fold;
  dom.append(heading(callout));
  for (const warning of calloutWarnings(callout)) {
    const note = document.createElement("p");
    note.className = "callout-block__warning";
    note.setAttribute("role", "note");
    note.textContent = warning.message;
    dom.append(note);
  }
  const body = document.createElement("div");
  body.className = "callout-block__body";
  dom.append(body);

  const showLines = () => {
    editor = null;
    body.replaceChildren(...bodyLines(callout));
  };

  const startEditing = () => {
    if (editor !== null) return;
    const area = document.createElement("textarea");
    area.className = "callout-block__editor";
    area.setAttribute("aria-label", calloutTexts.editText);
    area.value = callout.body.join("\n");
    area.rows = Math.max(2, callout.body.length);
    area.addEventListener("input", () => {
      area.rows = Math.max(2, area.value.split("\n").length);
      replaceSource(serialiseCallout(withCalloutBody(callout, area.value)));
    });
    area.addEventListener("keydown", (event) => {
      if (event.key === "Escape") {
        event.preventDefault();
        area.blur();
      }
    });
    area.addEventListener("blur", () => {
      if (editor === area) showLines();
    });
    editor = area;
    body.replaceChildren(area);
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
  };

  if (surface.readOnly) {
    body.append(...bodyLines(callout));
  } else {
    // The text itself is the control that edits it.
    body.classList.add("callout-block__body--editable");
    body.tabIndex = 0;
    body.setAttribute("role", "button");
    body.setAttribute("aria-label", calloutTexts.editText);
    body.title = calloutTexts.editText;
    body.append(...bodyLines(callout));
    body.addEventListener("mousedown", (event) => {
      if (editor === null) event.preventDefault();
    });
    body.addEventListener("click", () => startEditing());
    body.addEventListener("keydown", (event) => {
      if (editor !== null || event.target !== body) return;
      if (event.key === "Enter" || event.key === " ") {
        event.preventDefault();
        startEditing();
      }
    });
  }

  return {
    dom,
    // The write-back of the editor's own keystroke comes back as the block's new source: the
    // widget already shows it, so it stays. Any other change draws the callout anew.
    update: (context: BlockRenderContext) => {
      if (editor === null || context.readOnly) return false;
      const next = parseCallout(context.block.source);
      if (
        !next.ok ||
        !sameLines(next.callout.body, editor.value.replace(/\r\n?/g, "\n").split("\n"))
      )
        return false;
      callout = next.callout;
      replaceSource = context.replaceSource;
      return true;
    },
  };
}

/** The callout's reading form, without editing. */
export function renderCallout(source: string): RenderedBlock {
  return drawCallout({ source, readOnly: true, replaceSource: () => undefined });
}

export const calloutBlockRenderer: BlockRenderer = {
  kind: "callout",
  title: () => calloutDefinition.label,
  render: (context) =>
    drawCallout({
      source: context.block.source,
      readOnly: context.readOnly,
      replaceSource: context.replaceSource,
    }),
};
