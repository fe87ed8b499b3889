// Draws TeX with the math engine: HTML with MathML beside it for assistive technology, errors
// drawn in place, no commands that make links or raw HTML, a bound on macro expansion so a
// recursive definition cannot hang the page, and sizes capped so a rule cannot cover it.
// Whatever still fails is shown as its source in code, never thrown into the editor.

import type { KatexOptions } from "katex";
import { mathTexts } from "./messages";

export type TexMode = "display" | "inline";

/** The part of the math engine this module uses. */
export interface TexEngine {
  renderToString(latex: string, options: KatexOptions): string;
}

export function texOptions(mode: TexMode): KatexOptions {
  return {
    displayMode: mode === "display",
    output: "htmlAndMathml",
    throwOnError: false,
    trust: false,
    strict: false,
    maxExpand: 500,
    maxSize: 20,
  };
}

/** The placeholder square drawn for empty TeX: a box of its own, not a font's glyph. */
function placeholder(mode: TexMode): HTMLElement {
  const box = document.createElement("span");
  box.className = `tex tex--${mode} tex--empty`;
  box.setAttribute("role", "img");
  box.setAttribute("aria-label", mathTexts.emptyEquation);
  const square = document.createElement("span");
  square.className = "tex__placeholder";
  box.append(square);
  return box;
}

/** The TeX as code: what a reader sees when the engine cannot draw it. */
export function texSource(latex: string, mode: TexMode): HTMLElement {
  const code = document.createElement("code");
  code.className = `tex tex--${mode} tex--source`;
  code.textContent = latex;
  return code;
}

export function renderTex(engine: TexEngine, latex: string, mode: TexMode): HTMLElement {
  if (latex.trim() === "") return placeholder(mode);
  let html: string;
  try {
    html = engine.renderToString(latex, texOptions(mode));
  } catch {
    return texSource(latex, mode);
  }
  const box = document.createElement(mode === "display" ? "div" : "span");
  box.className = `tex tex--${mode}`;
  // The engine escapes every text it is given and, untrusted, emits no links or raw HTML.
  box.innerHTML = html;
  return box;
}
