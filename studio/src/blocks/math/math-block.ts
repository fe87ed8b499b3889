// The math block: the rendered equation with its description, definitions and Wisp's suggestion,
// the equation field with its palette, copying, and the plot. The block changes the document
// only through its source range, one write per decision.

import type {
  BlockRenderContext,
  BlockRenderer,
  RenderedBlock,
} from "../../editor/surface/block-kinds";
import { notationAssistance } from "./assistance";
import { openEditor } from "./equation-editor";
import { mathIcon } from "./math-icons";
import { plotFunction } from "./math-plot";
import { parseMathBlock, type MathBlock } from "./math-source";
import { button, copyText, element, tex, write, type MathView } from "./math-view";
import { mathTexts } from "./messages";
import { takeHandedPlot } from "./plot-handoff";
import { drawPlot, openPlot } from "./plot-panel";
import { loadedTexEngine, loadTexEngine } from "./tex-engine";
import type { TexEngine } from "./tex-render";
import "./math.css";

function definitionsList(view: MathView): HTMLElement | null {
  if (view.block.form !== "json" || view.block.definitions.length === 0) return null;
  const section = element("div", "math-block__definitions");
  section.append(element("p", "math-block__where", mathTexts.where));
  const list = element("ul", "math-block__definition-list");
  for (const definition of view.block.definitions) {
    const item = element("li", "math-block__definition");
    item.append(
      tex(view.engine, definition.symbol, "inline"),
      element("span", "math-block__meaning", definition.meaning),
    );
    list.append(item);
  }
  section.append(list);
  return section;
}

function suggestionPanel(view: MathView): HTMLElement | null {
  const block = view.block;
  if (block.form !== "json" || block.suggestion === undefined) return null;
  const suggestion = block.suggestion;
  const section = element("section", "math-block__suggestion");
  section.setAttribute("aria-label", mathTexts.wispSuggests);
  const heading = element("p", "math-block__suggestion-title");
  heading.append(mathIcon("suggestion"), mathTexts.wispSuggests);
  section.append(heading, tex(view.engine, suggestion.latex, "display"));
  const code = element("code", "math-block__suggestion-source", suggestion.latex);
  section.append(code);
  if (suggestion.explanation !== undefined && suggestion.explanation !== "") {
    section.append(element("p", "math-block__explanation", suggestion.explanation));
  }
  if (!view.context.readOnly) {
    const actions = element("div", "math-block__suggestion-actions");
    actions.append(
      button(mathTexts.accept, "accept", () =>
        write(view, { latex: suggestion.latex, settleSuggestion: true }),
      ),
      button(mathTexts.edit, "edit", () => openEditor(view, suggestion.latex, true)),
      button(mathTexts.reject, "close", () =>
        write(view, { latex: block.latex, settleSuggestion: true }),
      ),
    );
    section.append(actions);
  }
  return section;
}

function drawBlock(context: BlockRenderContext, block: MathBlock, engine: TexEngine | null) {
  const root = element("section", "math-block");
  root.setAttribute("aria-label", mathTexts.label);
  const status = element("p", "math-block__status");
  status.setAttribute("role", "status");
  const view: MathView = {
    context,
    block,
    engine,
    root,
    status,
    plot: takeHandedPlot(context.block.source),
    plotPanel: element("div", "math-plot"),
    editorPanel: element("div", "math-block__editor"),
    field: null,
    editing: 0,
  };
  view.editorPanel.hidden = true;

  const toolbar = element("div", "math-block__toolbar");
  toolbar.setAttribute("role", "toolbar");
  toolbar.setAttribute("aria-label", mathTexts.title);
  if (!context.readOnly) {
    toolbar.append(
      button(mathTexts.editEquation, "edit", () => openEditor(view, block.latex, false)),
    );
  }
  toolbar.append(
    button(mathTexts.copyLatex, "copyLatex", () => copyText(block.latex)),
    button(mathTexts.copyEquation, "copyEquation", () => copyText(block.latex)),
  );
  const plot = button(mathTexts.plot, "plot", () => openPlot(view));
  if (plotFunction(block.latex) === null) {
    plot.disabled = true;
    plot.title = mathTexts.plotUnsupported;
  }
  toolbar.append(plot);

  const suggestionSlot = element("div", "math-block__suggestion-slot");
  const drawSuggestion = () => {
    const panel = notationAssistance.isOn() ? suggestionPanel(view) : null;
    suggestionSlot.replaceChildren(...(panel === null ? [] : [panel]));
  };
  if (block.form === "json" && block.suggestion !== undefined) {
    const toggle = element("label", "math-block__assistance");
    const checkbox = element("input", "math-block__assistance-input");
    checkbox.type = "checkbox";
    checkbox.checked = notationAssistance.isOn();
    checkbox.addEventListener("change", () => notationAssistance.set(checkbox.checked));
    toggle.append(checkbox, mathTexts.notationAssistance);
    toolbar.append(toggle);
  }
  drawSuggestion();
  const unsubscribe = notationAssistance.subscribe(() => {
    const checkbox = toolbar.querySelector<HTMLInputElement>(".math-block__assistance-input");
    if (checkbox !== null) checkbox.checked = notationAssistance.isOn();
    drawSuggestion();
  });

  const equation = element("div", "math-block__equation");
  equation.append(tex(engine, block.latex, "display"));
  root.append(toolbar, equation);
  if (engine === null) root.append(element("p", "math-block__note", mathTexts.engineFailed));
  if (block.form === "json" && block.description !== undefined && block.description !== "") {
    root.append(element("p", "math-block__description", block.description));
  }
  const definitions = definitionsList(view);
  if (definitions !== null) root.append(definitions);
  root.append(suggestionSlot, view.editorPanel, view.plotPanel, status);
  drawPlot(view);
  return {
    dom: root,
    destroy: () => {
      unsubscribe();
      view.editing += 1;
    },
  };
}

export function renderMath(context: BlockRenderContext): RenderedBlock | Promise<RenderedBlock> {
  const parsed = parseMathBlock(context.block.source);
  if (!parsed.ok) throw new Error(parsed.reason);
  const engine = loadedTexEngine();
  if (engine !== null) return drawBlock(context, parsed.block, engine);
  return loadTexEngine().then(
    (loaded) => drawBlock(context, parsed.block, loaded),
    () => drawBlock(context, parsed.block, null),
  );
}

export const mathBlockRenderer: BlockRenderer = {
  kind: "math",
  title: () => mathTexts.title,
  render: renderMath,
};
