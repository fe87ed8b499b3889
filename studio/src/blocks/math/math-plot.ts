// Which equations the block can plot and the samples it plots. Only a few simple right-hand
// sides are read: a·sin(b·x), a·cos(b·x), x and x^2. Anything else is refused rather than
// guessed at, so a plot never shows a function other than the one written.

export type PlotFunction =
  | { readonly kind: "sin" | "cos"; readonly a: number; readonly b: number }
  | { readonly kind: "identity" }
  | { readonly kind: "square" };

export interface PlotRange {
  readonly from: number;
  readonly to: number;
}

export const defaultPlotRange: PlotRange = { from: -2 * Math.PI, to: 2 * Math.PI };
export const plotSampleCount = 161;
export const plotColour = "#f20cdd";
const labelEvery = 20;
const defaultRangeLabels = [
  "\u22122\u03c0",
  "\u22123\u03c0/2",
  "\u2212\u03c0",
  "\u2212\u03c0/2",
  "0",
  "\u03c0/2",
  "\u03c0",
  "3\u03c0/2",
  "2\u03c0",
];

const number = String.raw`(?:\d+(?:\.\d*)?|\.\d+)`;
const coefficient = String.raw`([+-]?${number}|[+-])?`;
const times = String.raw`(?:\\cdot|\\times|\*)?`;
const trigForm = new RegExp(
  String.raw`^${coefficient}${times}\\?(sin|cos)\(${coefficient}${times}x\)$`,
);

function coefficientValue(text: string | undefined): number {
  if (text === undefined || text === "" || text === "+") return 1;
  if (text === "-") return -1;
  return Number(text);
}

/** The right-hand side as the plot reads it: after the last "=", without spacing and sizing. */
export function plotExpression(latex: string): string {
  const rhs = latex.slice(latex.lastIndexOf("=") + 1);
  return rhs
    .replaceAll("\\left", "")
    .replaceAll("\\right", "")
    .replaceAll("\\,", "")
    .replace(/\s+/g, "")
    .replaceAll("{", "(")
    .replaceAll("}", ")");
}

export function plotFunction(latex: string): PlotFunction | null {
  const expression = plotExpression(latex);
  if (expression === "x") return { kind: "identity" };
  if (expression === "x^2" || expression === "x^(2)") return { kind: "square" };
  const match = trigForm.exec(expression);
  if (match === null) return null;
  const a = coefficientValue(match[1]);
  const b = coefficientValue(match[3]);
  if (!Number.isFinite(a) || !Number.isFinite(b)) return null;
  if (Math.abs(a) > 100 || Math.abs(b) > 20) return null;
  return { kind: match[2] === "sin" ? "sin" : "cos", a, b };
}

export function evaluate(fn: PlotFunction, x: number): number {
  switch (fn.kind) {
    case "identity":
      return x;
    case "square":
      return x * x;
    case "sin":
      return fn.a * Math.sin(fn.b * x);
    case "cos":
      return fn.a * Math.cos(fn.b * x);
  }
}

/** A range the plot accepts: finite ends with the end above the start. */
export function acceptRange(from: number, to: number): PlotRange | null {
  return Number.isFinite(from) && Number.isFinite(to) && to > from ? { from, to } : null;
}

export function isDefaultRange(range: PlotRange): boolean {
  return range.from === defaultPlotRange.from && range.to === defaultPlotRange.to;
}

export interface PlotSeries {
  readonly xs: readonly number[];
  readonly ys: readonly number[];
  /** One label per sample; on the default range only every 20th sample is named. */
  readonly labels: readonly string[];
  readonly subtitle: string;
}

export function samplePlot(
  fn: PlotFunction,
  range: PlotRange,
  rangeText: (from: number, to: number) => string,
  defaultRangeText: string,
): PlotSeries {
  const xs: number[] = [];
  const ys: number[] = [];
  const labels: string[] = [];
  const onDefault = isDefaultRange(range);
  const last = plotSampleCount - 1;
  for (let i = 0; i <= last; i += 1) {
    // The last sample is the range's end exactly, not an accumulation of steps.
    const x = i === last ? range.to : range.from + ((range.to - range.from) * i) / last;
    xs.push(x);
    ys.push(evaluate(fn, x));
    if (onDefault) labels.push(i % labelEvery === 0 ? defaultRangeLabels[i / labelEvery]! : "");
    else labels.push(x.toFixed(2));
  }
  return {
    xs,
    ys,
    labels,
    subtitle: onDefault ? defaultRangeText : rangeText(range.from, range.to),
  };
}
