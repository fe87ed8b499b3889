// The plot of a math block: a line chart of the equation over a range, linked to the equation
// until the writer detaches it. It lives with the drawn block and is never written to the text.

import {
  acceptRange,
  defaultPlotRange,
  plotFunction,
  samplePlot,
  type PlotRange,
} from "./math-plot";
import { button, element, type MathView } from "./math-view";
import { mathTexts } from "./messages";
import { drawPlotChart } from "./plot-chart";

export function drawPlot(view: MathView): void {
  const panel = view.plotPanel;
  const state = view.plot;
  panel.replaceChildren();
  panel.hidden = state === null;
  if (state === null) return;
  const fn = plotFunction(view.block.latex);
  let series = state.series;
  if (state.linked || series === null) {
    series =
      fn === null ? null : samplePlot(fn, state.range, mathTexts.range, mathTexts.defaultRange);
  }
  if (series === null) {
    view.plot = null;
    panel.hidden = true;
    return;
  }
  view.plot = { ...state, series };
  const header = element("div", "math-plot__header");
  const titles = element("div", "math-plot__titles");
  titles.append(
    element("strong", "math-plot__title", mathTexts.chartTitle),
    element("span", "math-plot__subtitle", series.subtitle),
  );
  if (!state.linked) titles.append(element("span", "math-plot__detached", mathTexts.detached));
  const actions = element("div", "math-plot__actions");
  actions.append(
    button(mathTexts.refreshChart, "refresh", () => {
      if (view.plot === null) return;
      view.plot = { ...view.plot, series: null };
      drawPlot(view);
    }),
  );
  if (state.linked) {
    actions.append(
      button(mathTexts.detachChart, "detach", () => {
        if (view.plot === null) return;
        view.plot = { ...view.plot, linked: false };
        drawPlot(view);
      }),
    );
  }
  actions.append(
    button(mathTexts.closeChart, "close", () => {
      view.plot = null;
      drawPlot(view);
    }),
  );
  header.append(titles, actions);
  panel.append(header, drawPlotChart(series, `${mathTexts.chartTitle}: ${series.subtitle}`));
  panel.append(rangeSettings(view, state.range));
}

function rangeSettings(view: MathView, range: PlotRange): HTMLElement {
  const details = element("details", "math-plot__settings");
  const summary = element("summary", "math-plot__settings-summary", mathTexts.plotSettings);
  const form = element("form", "math-plot__range");
  const field = (label: string, value: number) => {
    const wrapper = element("label", "math-plot__range-field", label);
    const input = element("input", "math-plot__range-input");
    input.type = "number";
    input.step = "any";
    input.value = String(value);
    wrapper.append(input);
    return { wrapper, input };
  };
  const from = field(mathTexts.plotFrom, range.from);
  const to = field(mathTexts.plotTo, range.to);
  const error = element("p", "math-plot__range-error");
  error.setAttribute("role", "alert");
  const apply = element("button", "math-block__button", mathTexts.applyRange);
  apply.type = "submit";
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    const accepted = acceptRange(from.input.valueAsNumber, to.input.valueAsNumber);
    if (accepted === null) {
      error.textContent = mathTexts.rangeInvalid;
      return;
    }
    if (view.plot === null) return;
    view.plot = { ...view.plot, range: accepted, series: null };
    drawPlot(view);
  });
  form.append(from.wrapper, to.wrapper, apply, error);
  details.append(summary, form);
  return details;
}

export function openPlot(view: MathView): void {
  view.plot = view.plot ?? { range: defaultPlotRange, linked: true, series: null };
  drawPlot(view);
}
