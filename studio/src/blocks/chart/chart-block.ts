// The chart block: each chart of the body drawn with Chart.js, which loads on the first draw, and
// the writer's ways into its data ("Edit chart" per chart, "Edit JSON source" for the block). A
// body that breaks any rule is shown as its source with what needs attention, and is only ever
// changed through its JSON.

import type {
  BlockRenderContext,
  BlockRenderer,
  RenderedBlock,
} from "../../editor/surface/block-kinds";
import { chartConfiguration, type ChartTheme } from "./chart-config";
import type { ChartBlockAccess } from "./chart-editor";
import {
  chartObjects,
  checkChartBody,
  isJsonObject,
  readChartBody,
  type Chart,
} from "./chart-model";
import { splitChartFence } from "./chart-source";
import { chartTexts } from "./messages";
import "./chart.css";

/** The header's name: the chart's title, or the list's own title. */
export function chartBlockTitle(source: string): string {
  const read = readChartBody(splitChartFence(source)?.body ?? "");
  if (!read.ok) return chartTexts.defaultTitle;
  const own = read.body.kind === "single" ? read.body.chart["title"] : read.body.root["title"];
  const first = chartObjects(read.body)[0];
  const fallback = isJsonObject(first) ? first["title"] : undefined;
  const title = typeof own === "string" && own !== "" ? own : fallback;
  return typeof title === "string" && title !== "" ? title : chartTexts.defaultTitle;
}

function themeOf(element: Element): ChartTheme {
  const style = getComputedStyle(element);
  const read = (name: string, fallback: string) => style.getPropertyValue(name).trim() || fallback;
  return {
    text: read("--text-secondary", "#555"),
    grid: read("--studio-border-soft", "rgba(128, 128, 128, 0.25)"),
    font: read("--font-ui", "system-ui, sans-serif"),
  };
}

function button(label: string, onClick: (button: HTMLButtonElement) => void): HTMLButtonElement {
  const element = document.createElement("button");
  element.type = "button";
  element.className = "chart-block__button";
  element.textContent = label;
  // The editor underneath must not take the caret from a click on the widget's own controls.
  element.addEventListener("mousedown", (event) => event.preventDefault());
  element.addEventListener("click", () => onClick(element));
  return element;
}

/** The block's access for its editors: alive only while this drawing of the block is shown. */
function blockAccess(context: BlockRenderContext, alive: () => boolean): ChartBlockAccess {
  return {
    // A change to the block's source draws a new widget and retires this one, so while this
    // drawing is alive the document still holds exactly the source it was drawn from.
    currentSource: () => (alive() ? context.block.source : null),
    replaceSource: (text) => context.replaceSource(text),
  };
}

async function openSource(access: ChartBlockAccess, opener: HTMLElement) {
  const { openSourceEditor } = await import("./source-editor");
  openSourceEditor(access, opener);
}

async function openEditor(
  access: ChartBlockAccess,
  stored: unknown,
  index: number,
  opener: HTMLElement,
) {
  const { openChartEditor } = await import("./chart-editor");
  openChartEditor(access, stored, index, opener);
}

function attentionBox(
  context: BlockRenderContext,
  problems: readonly string[],
  access: ChartBlockAccess,
): HTMLElement {
  const box = document.createElement("div");
  box.className = "chart-block chart-block--invalid";
  const heading = document.createElement("p");
  heading.className = "chart-block__attention";
  heading.textContent = chartTexts.invalid;
  const list = document.createElement("ul");
  list.className = "chart-block__problems";
  for (const problem of problems) {
    const item = document.createElement("li");
    item.textContent = problem;
    list.append(item);
  }
  const source = document.createElement("pre");
  source.className = "block-source";
  source.textContent = context.block.source;
  box.append(heading, list, source);
  if (!context.readOnly) {
    box.append(button(chartTexts.editChartData, (opener) => void openSource(access, opener)));
  }
  return box;
}

interface Figure {
  readonly chart: Chart;
  readonly canvas: HTMLCanvasElement;
}

export async function renderChartBlock(context: BlockRenderContext): Promise<RenderedBlock> {
  let alive = true;
  const access = blockAccess(context, () => alive);
  const checked = checkChartBody(splitChartFence(context.block.source)?.body ?? "");
  if (!checked.ok) {
    return {
      dom: attentionBox(context, checked.problems, access),
      destroy: () => {
        alive = false;
      },
    };
  }
  const dom = document.createElement("div");
  dom.className = "chart-block";
  dom.dataset["charts"] = String(checked.charts.length);
  const stored = chartObjects(checked.body);
  const figures: Figure[] = [];
  checked.charts.forEach((chart, index) => {
    const figure = document.createElement("figure");
    figure.className = "chart-block__figure";
    const frame = document.createElement("div");
    frame.className = "chart-block__canvas";
    const canvas = document.createElement("canvas");
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", chart.title);
    frame.append(canvas);
    figure.append(frame);
    if (!context.readOnly) {
      const actions = document.createElement("div");
      actions.className = "chart-block__actions";
      actions.append(
        button(
          chartTexts.editChart,
          (opener) => void openEditor(access, stored[index], index, opener),
        ),
      );
      figure.append(actions);
    }
    dom.append(figure);
    figures.push({ chart, canvas });
  });
  if (!context.readOnly) {
    // The block's own action shares the last chart's row of actions.
    const rows = dom.querySelectorAll(".chart-block__actions");
    rows[rows.length - 1]?.append(
      button(chartTexts.editJsonSource, (opener) => void openSource(access, opener)),
    );
  }
  const { drawOnCanvas } = await import("./chart-engine");
  const theme = themeOf(document.documentElement);
  const drawn: { destroy(): void }[] = [];
  try {
    for (const { chart, canvas } of figures) {
      drawn.push(drawOnCanvas(canvas, chartConfiguration(chart, theme)));
    }
  } catch (error) {
    // The block falls back to its source; the charts drawn so far must not linger.
    for (const chart of drawn) chart.destroy();
    throw error;
  }
  dom.dataset["drawn"] = "true";
  return {
    dom,
    destroy: () => {
      alive = false;
      for (const chart of drawn) chart.destroy();
    },
  };
}

export const chartBlockRenderer: BlockRenderer = {
  kind: "chart",
  title: (block) => chartBlockTitle(block.source),
  render: renderChartBlock,
};
