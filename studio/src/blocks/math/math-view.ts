// What every part of a drawn math block shares: the block as parsed, the engine, the panels
// the parts draw into, and the one way the block writes to the document.

import type { BlockRenderContext } from "../../editor/surface/block-kinds";
import type { EquationField } from "./equation-field";
import { mathIcon, type MathIconName } from "./math-icons";
import { writeMathBlock, type MathBlock, type MathChange } from "./math-source";
import { mathTexts } from "./messages";
import { handOverPlot, type PlotState } from "./plot-handoff";
import { renderTex, texSource, type TexEngine, type TexMode } from "./tex-render";

export function element<K extends keyof HTMLElementTagNameMap>(
  name: K,
  className: string,
  text?: string,
): HTMLElementTagNameMap[K] {
  const node = document.createElement(name);
  node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

export function button(
  label: string,
  icon: MathIconName | null,
  onClick: () => void,
): HTMLButtonElement {
  const node = element("button", "math-block__button");
  node.type = "button";
  node.setAttribute("aria-label", label);
  node.title = label;
  if (icon !== null) node.append(mathIcon(icon));
  const words = element("span", "math-block__button-label", label);
  node.append(words);
  node.addEventListener("click", (event) => {
    event.preventDefault();
    onClick();
  });
  return node;
}

export function copyText(text: string): void {
  const clipboard = typeof navigator === "undefined" ? undefined : navigator.clipboard;
  void clipboard?.writeText(text).catch(() => undefined);
}

/** Draws TeX, or its source as code when the engine is missing. */
export function tex(engine: TexEngine | null, latex: string, mode: TexMode): HTMLElement {
  return engine === null ? texSource(latex, mode) : renderTex(engine, latex, mode);
}

export interface MathView {
  readonly context: BlockRenderContext;
  readonly block: MathBlock;
  readonly engine: TexEngine | null;
  readonly root: HTMLElement;
  readonly status: HTMLElement;
  plot: PlotState | null;
  readonly plotPanel: HTMLElement;
  readonly editorPanel: HTMLElement;
  field: EquationField | null;
  /** Rises each time the editor opens or closes, so a field that loads late is not shown. */
  editing: number;
}

export function write(view: MathView, change: MathChange): void {
  const written = writeMathBlock(view.block, change);
  if (!written.ok) {
    view.status.textContent = mathTexts.cannotWrite;
    return;
  }
  if (view.plot !== null) handOverPlot(written.source, view.plot);
  view.context.replaceSource(written.source);
}
