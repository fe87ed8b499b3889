// "Edit chart": one chart's title, type, labels, series, axes and function series in a form
// over a copy of its stored object. Applying goes through applyChartDraft, which refuses a block
// that changed meanwhile and a chart that breaks a rule; nothing is written until both pass.

import { chartTypes, isJsonObject, type JsonObject } from "./chart-model";
import {
  addFunctionSeries,
  applyChartDraft,
  chartDraft,
  clearBounds,
  furtherSeries,
  labelsText,
  listText,
  numberList,
  setAxisField,
  setBound,
  setLabels,
  setText,
  type AxisKey,
} from "./chart-edit";
import { focusFirstField, openChartDialog, type ChartDialog } from "./chart-dialog";
import { defaultDomain } from "./expression";
import { actionButton, checkField, choiceField, group, textArea, textField } from "./form-fields";
import { chartFieldTexts, chartTexts, chartTypeLabels } from "./messages";

/** What the editor needs from the block it edits. */
export interface ChartBlockAccess {
  /** The block's source now, or null once the drawn block is gone. */
  readonly currentSource: () => string | null;
  readonly replaceSource: (text: string) => void;
}

function text(value: unknown): string {
  return typeof value === "string" ? value : value === undefined ? "" : String(value);
}

function seriesFields(series: JsonObject, nameKey: string, index: number, remove?: () => void) {
  const box = document.createElement("div");
  box.className = "chart-series";
  box.dataset["series"] = String(index);
  const name = textField(chartFieldTexts.seriesName, text(series[nameKey]), (value) =>
    setText(series, nameKey, value),
  );
  const values = textField(chartFieldTexts.seriesValues, listText(series["values"]), (value) => {
    series["values"] = numberList(value);
  });
  const color = textField(chartFieldTexts.seriesColor, text(series["color"]), (value) =>
    setText(series, "color", value.trim()),
  );
  box.append(name.field, values.field, color.field);
  if (typeof series["expression"] === "string") {
    const note = document.createElement("p");
    note.className = "chart-series__expression";
    note.textContent = chartTexts.functionName(series["expression"]);
    box.append(note);
  }
  if (remove !== undefined) box.append(actionButton(chartTexts.removeSeries, remove));
  return box;
}

function axisFields(chart: JsonObject, key: AxisKey): HTMLFieldSetElement {
  const axis = isJsonObject(chart[key]) ? (chart[key] as JsonObject) : {};
  const title = textField(chartFieldTexts.axisTitle, text(axis["title"]), (value) =>
    setAxisField(chart, key, "title", value),
  );
  const unit = textField(chartFieldTexts.axisUnit, text(axis["unit"]), (value) =>
    setAxisField(chart, key, "unit", value),
  );
  const scale = choiceField(
    chartFieldTexts.axisScale,
    [
      { value: "linear", label: "Linear" },
      { value: "log", label: "Logarithmic" },
    ],
    axis["scale"] === "log" ? "log" : "linear",
    (value) => setAxisField(chart, key, "scale", value === "log" ? "log" : ""),
  );
  const min = textField(chartFieldTexts.axisMin, text(axis["min"]), (value) =>
    setBound(chart, key, "min", value),
  );
  const max = textField(chartFieldTexts.axisMax, text(axis["max"]), (value) =>
    setBound(chart, key, "max", value),
  );
  const automatic = axis["min"] === undefined && axis["max"] === undefined;
  min.input.disabled = max.input.disabled = automatic;
  const auto = checkField(chartTexts.autoBounds, automatic, (checked) => {
    min.input.disabled = max.input.disabled = checked;
    if (!checked) return;
    min.input.value = max.input.value = "";
    clearBounds(chart, key);
  });
  const fields: HTMLElement[] = [title.field, unit.field, scale.field];
  if (key === "xAxis") {
    const type = choiceField(
      chartFieldTexts.axisType,
      [
        { value: "", label: "Automatic" },
        { value: "category", label: "Categories" },
        { value: "numeric", label: "Numbers" },
      ],
      axis["type"] === "numeric" || axis["type"] === "category" ? axis["type"] : "",
      (value) => setAxisField(chart, key, "type", value),
    );
    fields.push(type.field);
  }
  fields.push(auto.field, min.field, max.field);
  const legend = key === "xAxis" ? chartFieldTexts.xAxis : chartFieldTexts.yAxis;
  return group(legend, ...fields);
}

function functionFields(
  onAdd: (input: { expression: string; min: string; max: string; samples: string }) => string,
) {
  const state = {
    expression: "",
    min: String(defaultDomain.min),
    max: String(defaultDomain.max),
    samples: String(defaultDomain.samples),
  };
  const expression = textField(chartFieldTexts.expression, "", (value) => {
    state.expression = value;
  });
  const min = textField(chartFieldTexts.domainMin, state.min, (value) => {
    state.min = value;
  });
  const max = textField(chartFieldTexts.domainMax, state.max, (value) => {
    state.max = value;
  });
  const samples = textField(chartFieldTexts.samples, state.samples, (value) => {
    state.samples = value;
  });
  const message = document.createElement("p");
  message.className = "chart-dialog__problem";
  message.setAttribute("role", "status");
  const add = actionButton(chartTexts.addFunctionSeries, () => {
    message.textContent = onAdd(state);
    expression.input.setAttribute("aria-invalid", String(message.textContent !== ""));
  });
  message.id = `${expression.input.id}-why`;
  expression.input.setAttribute("aria-describedby", message.id);
  return group(
    chartTexts.addFunctionSeries,
    expression.field,
    min.field,
    max.field,
    samples.field,
    add,
    message,
  );
}

/** A number typed in a field; anything else is NaN, which the domain check refuses. */
function typedNumber(value: string): number {
  return value.trim() === "" ? Number.NaN : Number(value);
}

export function openChartEditor(
  block: ChartBlockAccess,
  stored: unknown,
  index: number,
  opener: HTMLElement | null,
): ChartDialog {
  const base = block.currentSource() ?? "";
  let chart = chartDraft(stored);
  const dialog = openChartDialog({
    title: chartTexts.editChart,
    applyLabel: chartTexts.apply,
    cancelLabel: chartTexts.cancel,
    opener,
    onApply: () => {
      const result = applyChartDraft(block.currentSource(), base, index, chart);
      if (!result.ok) return dialog.showProblem(result.message);
      block.replaceSource(result.source);
      dialog.close();
    },
  });
  dialog.card.classList.add("chart-dialog--editor");

  const build = () => {
    const title = textField(chartFieldTexts.title, text(chart["title"]), (value) =>
      setText(chart, "title", value),
    );
    const subtitle = textField(chartFieldTexts.subtitle, text(chart["subtitle"]), (value) =>
      setText(chart, "subtitle", value),
    );
    const storedType = chartTypes.find((type) => type === chart["type"]) ?? "bar";
    const type = choiceField(
      chartFieldTexts.type,
      chartTypes.map((value) => ({ value, label: chartTypeLabels[value] })),
      storedType,
      (value) => {
        chart["type"] = value;
      },
    );
    const labels = textArea(chartFieldTexts.labels, labelsText(chart), 4, (value) =>
      setLabels(chart, value),
    );
    const series = [seriesFields(chart, "seriesName", 0)];
    furtherSeries(chart).forEach((entry, at) => {
      if (!isJsonObject(entry)) return;
      series.push(
        seriesFields(entry, "name", at + 1, () => {
          const rest = furtherSeries(chart).filter((_, other) => other !== at);
          if (rest.length === 0) delete chart["series"];
          else chart["series"] = rest;
          build();
          focusFirstField(dialog);
        }),
      );
    });
    const functions = functionFields((input) => {
      const added = addFunctionSeries(chart, {
        expression: input.expression,
        min: typedNumber(input.min),
        max: typedNumber(input.max),
        samples: typedNumber(input.samples),
      });
      if (!added.ok) return added.message;
      chart = added.chart;
      build();
      // The controls just pressed were drawn anew: the focus goes to the series just added.
      const shown = dialog.body.querySelectorAll<HTMLInputElement>(".chart-series input");
      shown[shown.length - 3]?.focus();
      return "";
    });
    dialog.body.replaceChildren(
      group(chartFieldTexts.chartNumber(index + 1), title.field, subtitle.field, type.field),
      labels.field,
      ...series,
      axisFields(chart, "xAxis"),
      axisFields(chart, "yAxis"),
      functions,
    );
  };
  build();
  focusFirstField(dialog);
  return dialog;
}
