// Draws a run's result under the block: text, an error, a table (its text above it) or a
// rendered diagram as an image from an object address, never inlined into the page.

import { mermaidTexts } from "../../runners/messages";
import type { RunResult } from "../../runners/run-result";
import { cellText } from "./result-markdown";
import { codeTexts } from "./messages";

export interface DrawnOutput {
  readonly dom: HTMLElement;
  /** Releases the object address of a drawn image. */
  readonly release: () => void;
}

function preformatted(text: string, className: string): HTMLElement {
  const pre = document.createElement("pre");
  pre.className = className;
  pre.textContent = text;
  return pre;
}

function tableOf(columns: readonly string[], rows: readonly (readonly unknown[])[]): HTMLElement {
  const table = document.createElement("table");
  table.className = "code-output__table";
  const head = table.createTHead().insertRow();
  for (const column of columns) {
    const cell = document.createElement("th");
    cell.scope = "col";
    cell.textContent = column;
    head.append(cell);
  }
  const body = table.createTBody();
  for (const values of rows) {
    const row = body.insertRow();
    for (let index = 0; index < columns.length; index += 1) {
      row.insertCell().textContent = cellText(values[index] as never);
    }
  }
  return table;
}

/** The drawing size an SVG asks for, from its view box. */
function viewBoxSize(svg: string): { width: number; height: number } | null {
  const match =
    /<svg\b[^>]*\bviewBox="\s*[-\d.eE]+[\s,]+[-\d.eE]+[\s,]+([\d.eE]+)[\s,]+([\d.eE]+)\s*"/.exec(
      svg,
    );
  if (match === null) return null;
  const width = Number(match[1]);
  const height = Number(match[2]);
  return Number.isFinite(width) && Number.isFinite(height) && width > 0 && height > 0
    ? { width, height }
    : null;
}

function imageOf(svg: string): DrawnOutput {
  const url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" }));
  const figure = document.createElement("figure");
  figure.className = "code-output__figure";
  const image = document.createElement("img");
  image.className = "code-output__image";
  image.alt = mermaidTexts.renderedAlt;
  const size = viewBoxSize(svg);
  if (size !== null) {
    image.width = Math.round(size.width);
    image.height = Math.round(size.height);
  }
  image.src = url;
  const caption = document.createElement("figcaption");
  caption.className = "code-output__caption";
  caption.textContent = mermaidTexts.renderedAlt;
  figure.append(image, caption);
  return { dom: figure, release: () => URL.revokeObjectURL(url) };
}

export function drawOutput(result: RunResult): DrawnOutput {
  const none = () => undefined;
  switch (result.kind) {
    case "text":
      return {
        dom: preformatted(
          result.text === "" ? codeTexts.completed : result.text,
          "code-output__text",
        ),
        release: none,
      };
    case "error":
      return {
        dom: preformatted(result.text, "code-output__text code-output__text--error"),
        release: none,
      };
    case "table": {
      const box = document.createElement("div");
      box.className = "code-output__table-box";
      if (result.text !== undefined && result.text !== "") {
        box.append(preformatted(result.text, "code-output__text"));
      }
      box.append(tableOf(result.columns, result.rows));
      return { dom: box, release: none };
    }
    case "svg":
      return imageOf(result.svg);
  }
}
