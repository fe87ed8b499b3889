// The chart block's body read field by field: one chart object, or an object whose `charts`
// holds 1 to 12 of them. Reading never changes the JSON; a chart that breaks any rule is reported
// with what needs attention and is not drawn or rewritten until the writer fixes it.

import {
  defaultSeriesColors,
  maxChartSeries,
  maxChartValues,
  maxChartsPerBlock,
} from "./chart-limits";
import { checkDomain, parseExpression, sampleExpression } from "./expression";
import { chartTexts, expressionTexts } from "./messages";

export const chartTypes = ["line", "bar", "area", "donut", "pie", "scatter"] as const;
export type ChartType = (typeof chartTypes)[number];
export type AxisScale = "linear" | "log";

export type JsonObject = { [key: string]: unknown };

export interface ChartAxis {
  readonly title: string | null;
  readonly unit: string | null;
  readonly scale: AxisScale;
  readonly min: number | null;
  readonly max: number | null;
}

export interface ChartSeries {
  readonly name: string;
  readonly color: string;
  readonly values: readonly number[];
  /** The series' own x values, or null when it shares the chart's positions. */
  readonly xValues: readonly number[] | null;
}

/** A chart that passed every rule, ready to draw. */
export interface Chart {
  readonly type: ChartType;
  readonly title: string;
  readonly subtitle: string | null;
  readonly unit: string | null;
  readonly labels: readonly string[] | null;
  /** The first series is the chart's own (`values`, `seriesName`, `color`). */
  readonly series: readonly ChartSeries[];
  /** True when points sit at numeric x positions rather than in label categories. */
  readonly numericX: boolean;
  /** The x position of each of the chart's own values on a numeric axis. */
  readonly xValues: readonly number[];
  readonly xAxis: ChartAxis & { readonly type: "numeric" | "category" | null };
  readonly yAxis: ChartAxis;
}

export type ChartCheck = { ok: true; chart: Chart } | { ok: false; problems: string[] };

/** The body as stored: the chart objects and, for a `charts` list, the root that holds them. */
export type ChartBody =
  | { readonly kind: "single"; readonly chart: JsonObject }
  | { readonly kind: "list"; readonly root: JsonObject; readonly charts: readonly unknown[] };

export type BodyRead = { ok: true; body: ChartBody } | { ok: false; problems: string[] };

export function isJsonObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The body's JSON: an object, with `charts` (if present) a list of 1 to 12 entries. */
export function readChartBody(text: string): BodyRead {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { ok: false, problems: ["The chart data is not valid JSON."] };
  }
  if (!isJsonObject(value))
    return { ok: false, problems: ["The chart data is not a JSON object."] };
  if (!("charts" in value)) return { ok: true, body: { kind: "single", chart: value } };
  const charts = value["charts"];
  if (!Array.isArray(charts) || charts.length < 1 || charts.length > maxChartsPerBlock) {
    return { ok: false, problems: ["`charts` holds 1 to 12 chart objects."] };
  }
  return { ok: true, body: { kind: "list", root: value, charts } };
}

/** The stored chart objects of a body, in order. */
export function chartObjects(body: ChartBody): readonly unknown[] {
  return body.kind === "single" ? [body.chart] : body.charts;
}

/** Collects what is wrong while the fields are read, so one pass reports every problem. */
class Problems {
  readonly list: string[] = [];
  add(message: string): void {
    this.list.push(message);
  }
}

function optionalText(object: JsonObject, key: string, where: string, problems: Problems) {
  const value = object[key];
  if (value === undefined) return null;
  if (typeof value !== "string") {
    problems.add(`${where}\`${key}\` must be text.`);
    return null;
  }
  return value;
}

const colorPattern = /^#[0-9a-fA-F]{3,8}$/;

function optionalColor(object: JsonObject, where: string, problems: Problems): string | null {
  const value = object["color"];
  if (value === undefined) return null;
  if (typeof value !== "string" || !colorPattern.test(value)) {
    problems.add(`${where}\`color\` must be "#" followed by 3 to 8 hexadecimal digits.`);
    return null;
  }
  return value;
}

function finiteNumbers(value: unknown): value is number[] {
  return Array.isArray(value) && value.every((n) => typeof n === "number" && Number.isFinite(n));
}

function valuesOf(object: JsonObject, where: string, problems: Problems): number[] | null {
  const value = object["values"];
  if (!finiteNumbers(value) || value.length < 1 || value.length > maxChartValues) {
    problems.add(`${where}\`values\` must hold 1 to 4,000 finite numbers.`);
    return null;
  }
  return value;
}

function xValuesOf(object: JsonObject, count: number | null, where: string, problems: Problems) {
  const value = object["xValues"];
  if (value === undefined) return null;
  if (!finiteNumbers(value) || (count !== null && value.length !== count)) {
    problems.add(`${where}\`xValues\` must hold as many finite numbers as \`values\`.`);
    return null;
  }
  return value;
}

type AxisRead = ChartAxis & { type: "numeric" | "category" | null };

const plainAxis: AxisRead = {
  title: null,
  unit: null,
  scale: "linear",
  min: null,
  max: null,
  type: null,
};

function axisOf(chart: JsonObject, key: "xAxis" | "yAxis", problems: Problems): AxisRead {
  const value = chart[key];
  if (value === undefined) return plainAxis;
  const where = `\`${key}\`: `;
  if (!isJsonObject(value)) {
    problems.add(`\`${key}\` must be an object.`);
    return plainAxis;
  }
  const title = optionalText(value, "title", where, problems);
  const unit = optionalText(value, "unit", where, problems);
  let scale: AxisScale = "linear";
  if (value["scale"] !== undefined) {
    if (value["scale"] === "linear" || value["scale"] === "log") scale = value["scale"];
    else problems.add(`${where}\`scale\` must be "linear" or "log".`);
  }
  const bound = (name: "min" | "max"): number | null => {
    const raw = value[name];
    if (raw === undefined) return null;
    if (typeof raw !== "number" || !Number.isFinite(raw)) {
      problems.add(`${where}\`${name}\` must be a finite number.`);
      return null;
    }
    if (scale === "log" && raw <= 0) {
      problems.add(`${where}\`${name}\` must be positive on a log scale.`);
      return null;
    }
    return raw;
  };
  const min = bound("min");
  const max = bound("max");
  if (min !== null && max !== null && !(min < max)) {
    problems.add(`${where}\`min\` must be below \`max\`.`);
  }
  let type: AxisRead["type"] = null;
  if (key === "xAxis" && value["type"] !== undefined) {
    if (value["type"] === "numeric" || value["type"] === "category") type = value["type"];
    else problems.add(`${where}\`type\` must be "numeric" or "category".`);
  }
  return { title, unit, scale, min, max, type };
}

/**
 * Where the chart's own values sit on a numeric axis without `xValues`: at their labels when
 * every label is a number, else at positions 1, 2, 3 and so on.
 */
export function impliedXValues(labels: readonly string[] | null, count: number): number[] {
  if (labels !== null && labels.length === count) {
    const numbers = labels.map((label) => (label.trim() === "" ? NaN : Number(label)));
    if (numbers.every(Number.isFinite)) return numbers;
  }
  return Array.from({ length: count }, (_, index) => index + 1);
}

function expressionProblem(series: JsonObject, where: string, problems: Problems): void {
  const expression = series["expression"];
  if (expression === undefined) return;
  if (typeof expression !== "string") {
    problems.add(`${where}\`expression\` must be text.`);
    return;
  }
  const parsed = parseExpression(expression);
  if (!parsed.ok) {
    problems.add(`${where}${parsed.message}`);
    return;
  }
  const domain = series["domain"];
  const checked = isJsonObject(domain)
    ? checkDomain(domain["min"], domain["max"], domain["samples"])
    : ({ ok: false, message: expressionTexts.domain } as const);
  if (!checked.ok) {
    problems.add(`${where}${checked.message}`);
    return;
  }
  const sampled = sampleExpression(parsed.expression, checked.domain);
  if (!sampled.ok) problems.add(`${where}${sampled.message}`);
}

/** A further series as read, before its defaults are filled in. */
interface FurtherSeries {
  readonly name: string | null;
  readonly color: string | null;
  readonly values: number[];
  readonly xValues: number[] | null;
}

function seriesList(
  chart: JsonObject,
  ownCount: number | null,
  problems: Problems,
): FurtherSeries[] {
  const value = chart["series"];
  if (value === undefined) return [];
  if (!Array.isArray(value) || value.length > maxChartSeries - 1) {
    problems.add("`series` must be a list of at most 11 further series.");
    return [];
  }
  const read: FurtherSeries[] = [];
  value.forEach((entry: unknown, index) => {
    const where = `Series ${index + 2}: `;
    if (!isJsonObject(entry)) {
      problems.add(`${where}each series must be an object.`);
      return;
    }
    const name = optionalText(entry, "name", where, problems);
    const color = optionalColor(entry, where, problems);
    const values = valuesOf(entry, where, problems);
    const xValues = xValuesOf(entry, values?.length ?? null, where, problems);
    if (values !== null && xValues === null && ownCount !== null && values.length !== ownCount) {
      problems.add(`${where}\`values\` must match the chart's values unless it has \`xValues\`.`);
    }
    expressionProblem(entry, where, problems);
    if (values !== null) read.push({ name, color, values, xValues });
  });
  return read;
}

function chartTypeOf(value: unknown): ChartType {
  return chartTypes.find((type) => type === value) ?? "bar";
}

/** Every rule a chart object must meet; a valid chart comes back ready to draw. */
export function checkChart(value: unknown): ChartCheck {
  const problems = new Problems();
  if (!isJsonObject(value)) return { ok: false, problems: ["Each chart must be a JSON object."] };
  const type = chartTypeOf(value["type"]);
  const title = optionalText(value, "title", "", problems);
  const subtitle = optionalText(value, "subtitle", "", problems);
  const seriesName = optionalText(value, "seriesName", "", problems);
  const unit = optionalText(value, "unit", "", problems);
  const color = optionalColor(value, "", problems);
  const values = valuesOf(value, "", problems);
  let labels: string[] | null = null;
  if (value["labels"] !== undefined) {
    const raw = value["labels"];
    if (!Array.isArray(raw) || !raw.every((label) => typeof label === "string")) {
      problems.add("`labels` must be a list of texts.");
    } else if (values !== null && raw.length !== values.length) {
      problems.add("`labels` must hold exactly as many texts as `values`.");
    } else labels = raw as string[];
  }
  const ownX = xValuesOf(value, values?.length ?? null, "", problems);
  const xAxis = axisOf(value, "xAxis", problems);
  const yAxis = axisOf(value, "yAxis", problems);
  const further = seriesList(value, values?.length ?? null, problems);
  if ((type === "pie" || type === "donut") && further.length > 0) {
    problems.add(chartTexts.pieOneSeries);
  }
  if (values === null) return { ok: false, problems: problems.list };
  const numericX =
    xAxis.type === "numeric" || ownX !== null || further.some((entry) => entry.xValues !== null);
  const xValues = ownX ?? impliedXValues(labels, values.length);
  if (yAxis.scale === "log") {
    const all = [values, ...further.map((entry) => entry.values)];
    if (all.some((list) => list.some((n) => n <= 0))) {
      problems.add("A log y axis needs every value above zero.");
    }
  }
  if (xAxis.scale === "log") {
    if (!numericX) {
      problems.add("A log x axis needs numeric x values.");
    } else {
      const all = [xValues, ...further.map((entry) => entry.xValues ?? [])];
      if (all.some((list) => list.some((n) => n <= 0))) {
        problems.add("A log x axis needs every x value above zero.");
      }
    }
  }
  if (problems.list.length > 0) return { ok: false, problems: problems.list };
  const series: ChartSeries[] = [
    {
      name: seriesName ?? "Series 1",
      color: color ?? defaultSeriesColors[0],
      values,
      xValues: null,
    },
    ...further.map((entry, index) => ({
      name: entry.name ?? `Series ${index + 2}`,
      color: entry.color ?? defaultSeriesColors[(index + 1) % defaultSeriesColors.length]!,
      values: entry.values,
      xValues: entry.xValues,
    })),
  ];
  return {
    ok: true,
    chart: {
      type,
      title: title ?? chartTexts.defaultTitle,
      subtitle,
      unit,
      labels,
      series,
      numericX,
      xValues,
      xAxis,
      yAxis,
    },
  };
}

export type BlockCheck =
  { ok: true; body: ChartBody; charts: readonly Chart[] } | { ok: false; problems: string[] };

/** The whole block body: every chart in it must pass. */
export function checkChartBody(text: string): BlockCheck {
  const read = readChartBody(text);
  if (!read.ok) return read;
  const objects = chartObjects(read.body);
  const charts: Chart[] = [];
  const problems: string[] = [];
  objects.forEach((object, index) => {
    const checked = checkChart(object);
    const prefix = objects.length > 1 ? `Chart ${index + 1}: ` : "";
    if (checked.ok) charts.push(checked.chart);
    else problems.push(...checked.problems.map((problem) => prefix + problem));
  });
  if (problems.length > 0) return { ok: false, problems };
  return { ok: true, body: read.body, charts };
}
