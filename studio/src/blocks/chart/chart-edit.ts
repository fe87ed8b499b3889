// Edits of a chart block as plain data: the editor's fields written into a copy of the stored
// chart object (every field the editor does not know is kept), function series added by
// sampling, and the two ways a draft is applied back to the block, each checked first for a
// block that changed while the draft was open and then for a chart that breaks a rule.

import { maxChartSeries } from "./chart-limits";
import {
  checkChart,
  checkChartBody,
  impliedXValues,
  isJsonObject,
  readChartBody,
  type JsonObject,
} from "./chart-model";
import { chartJson, splitChartFence, withChartBody } from "./chart-source";
import { checkDomain, parseExpression, sampleExpression } from "./expression";
import { chartTexts } from "./messages";

export type EditResult = { ok: true; source: string } | { ok: false; message: string };

/** A deep copy of a stored chart object to edit. */
export function chartDraft(chart: unknown): JsonObject {
  return isJsonObject(chart) ? (structuredClone(chart) as JsonObject) : {};
}

/** Sets a text field; an empty text removes the field, so defaults apply again. */
export function setText(object: JsonObject, key: string, text: string): void {
  if (text.trim() === "") delete object[key];
  else object[key] = text;
}

/**
 * Numbers typed with commas or line breaks between them. What is not a number is kept as the
 * text typed, so the check names the list instead of the number silently turning into zero.
 */
export function numberList(text: string): (number | string)[] {
  return text
    .split(/[,\n]/)
    .map((part) => part.trim())
    .filter((part) => part !== "")
    .map((part) => {
      const value = Number(part);
      return Number.isFinite(value) ? value : part;
    });
}

export function listText(values: unknown): string {
  return Array.isArray(values) ? values.map(String).join(", ") : "";
}

/** One label per line; no lines removes the labels. */
export function setLabels(chart: JsonObject, text: string): void {
  const labels = text.split("\n").map((line) => line.trim());
  while (labels.length > 0 && labels[labels.length - 1] === "") labels.pop();
  if (labels.length === 0) delete chart["labels"];
  else chart["labels"] = labels;
}

export function labelsText(chart: JsonObject): string {
  const labels = chart["labels"];
  return Array.isArray(labels) ? labels.map(String).join("\n") : "";
}

export type AxisKey = "xAxis" | "yAxis";

/** The axis object of a chart, created when the editor first writes to it. */
export function axisOf(chart: JsonObject, key: AxisKey): JsonObject {
  const axis = chart[key];
  if (isJsonObject(axis)) return axis;
  const created: JsonObject = {};
  chart[key] = created;
  return created;
}

/** Sets an axis bound; an empty field removes it, anything but a number is kept as typed. */
export function setBound(chart: JsonObject, key: AxisKey, bound: "min" | "max", text: string) {
  const axis = axisOf(chart, key);
  const trimmed = text.trim();
  const value = Number(trimmed);
  if (trimmed === "") delete axis[bound];
  else axis[bound] = Number.isFinite(value) ? value : trimmed;
  dropEmptyAxis(chart, key);
}

/** Sets one of an axis's choice or text fields; an empty value removes the field. */
export function setAxisField(chart: JsonObject, key: AxisKey, field: string, value: string) {
  setText(axisOf(chart, key), field, value);
  dropEmptyAxis(chart, key);
}

/** Auto bounds: the axis takes its extent from the data again. */
export function clearBounds(chart: JsonObject, key: AxisKey): void {
  const axis = chart[key];
  if (!isJsonObject(axis)) return;
  delete axis["min"];
  delete axis["max"];
  dropEmptyAxis(chart, key);
}

function dropEmptyAxis(chart: JsonObject, key: AxisKey): void {
  const axis = chart[key];
  if (isJsonObject(axis) && Object.keys(axis).length === 0) delete chart[key];
}

/** The further series of a chart, created when the editor first adds one. */
export function furtherSeries(chart: JsonObject): unknown[] {
  const series = chart["series"];
  return Array.isArray(series) ? series : [];
}

export interface FunctionSeriesInput {
  readonly expression: string;
  readonly min: number;
  readonly max: number;
  readonly samples: number;
}

/** Stored samples keep twelve significant digits: the drawing cannot show more. */
function stored(value: number): number {
  return Number(value.toPrecision(12));
}

/**
 * Adds the sampled function as a further series. The chart's axis becomes numeric, and its own
 * values are placed at their labels (or positions) when it had no x values of its own.
 */
export function addFunctionSeries(
  chart: JsonObject,
  input: FunctionSeriesInput,
): { ok: true; chart: JsonObject } | { ok: false; message: string } {
  const parsed = parseExpression(input.expression);
  if (!parsed.ok) return parsed;
  const domain = checkDomain(input.min, input.max, input.samples);
  if (!domain.ok) return domain;
  const sampled = sampleExpression(parsed.expression, domain.domain);
  if (!sampled.ok) return sampled;
  if (chart["type"] === "pie" || chart["type"] === "donut") {
    return { ok: false, message: chartTexts.pieOneSeries };
  }
  const series = furtherSeries(chart);
  if (series.length >= maxChartSeries - 1) return { ok: false, message: chartTexts.tooManySeries };
  const next = chartDraft(chart);
  const expression = input.expression.trim();
  next["series"] = [
    ...series,
    {
      name: chartTexts.functionName(expression),
      expression,
      domain: domain.domain,
      xValues: sampled.xValues.map(stored),
      values: sampled.values.map(stored),
    },
  ];
  const axis = axisOf(next, "xAxis");
  axis["type"] = "numeric";
  const values = next["values"];
  if (next["xValues"] === undefined && Array.isArray(values)) {
    const labels = next["labels"];
    const textLabels =
      Array.isArray(labels) && labels.every((label) => typeof label === "string")
        ? (labels as string[])
        : null;
    next["xValues"] = impliedXValues(textLabels, values.length);
  }
  return { ok: true, chart: next };
}

/**
 * Writes an edited chart back into the block. `current` is the block's source as the document
 * holds it now (null when the block is gone); `base` is the source the draft was opened from.
 */
export function applyChartDraft(
  current: string | null,
  base: string,
  index: number,
  chart: JsonObject,
): EditResult {
  if (current !== base) return { ok: false, message: chartTexts.staleDraft };
  const fence = splitChartFence(base);
  const read = fence === null ? null : readChartBody(fence.body);
  if (fence === null || read === null || !read.ok) {
    return { ok: false, message: chartTexts.staleDraft };
  }
  if (!checkChart(chart).ok) return { ok: false, message: chartTexts.invalidDraft };
  if (read.body.kind === "single") {
    return { ok: true, source: withChartBody(fence, chartJson(chart)) };
  }
  if (index < 0 || index >= read.body.charts.length) {
    return { ok: false, message: chartTexts.staleDraft };
  }
  const charts = [...read.body.charts];
  charts[index] = chart;
  return { ok: true, source: withChartBody(fence, chartJson({ ...read.body.root, charts })) };
}

/** Writes the JSON source the writer edited, as typed, once every chart in it passes. */
export function applySourceDraft(current: string | null, base: string, text: string): EditResult {
  if (current !== base) return { ok: false, message: chartTexts.staleSource };
  const fence = splitChartFence(base);
  if (fence === null) return { ok: false, message: chartTexts.staleSource };
  const body = text.trim();
  if (!checkChartBody(body).ok) return { ok: false, message: chartTexts.invalidSource };
  return { ok: true, source: withChartBody(fence, body) };
}
