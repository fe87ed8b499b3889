import { describe, expect, it } from "vitest";
import {
  acceptRange,
  defaultPlotRange,
  plotFunction,
  plotSampleCount,
  samplePlot,
} from "./math-plot";
import { mathTexts } from "./messages";

const sample = (latex: string, range = defaultPlotRange) => {
  const fn = plotFunction(latex);
  if (fn === null) throw new Error(`${latex} is not plottable`);
  return samplePlot(fn, range, mathTexts.range, mathTexts.defaultRange);
};

describe("which equations can be plotted", () => {
  it.each([
    ["y = 3\\sin(2x)", { kind: "sin", a: 3, b: 2 }],
    ["f(x) = \\sin(x)", { kind: "sin", a: 1, b: 1 }],
    ["y = -\\cos(-x)", { kind: "cos", a: -1, b: -1 }],
    ["y = 2.5 \\cdot \\cos\\left(0.5x\\right)", { kind: "cos", a: 2.5, b: 0.5 }],
    ["y = \\sin{4x}", { kind: "sin", a: 1, b: 4 }],
    ["y = 100\\sin(20x)", { kind: "sin", a: 100, b: 20 }],
    ["g = y = x", { kind: "identity" }],
    ["y = x^2", { kind: "square" }],
    ["y = x^{2}", { kind: "square" }],
    ["y=\\,x", { kind: "identity" }],
  ])("%s is plotted as %j", (latex, expected) => {
    expect(plotFunction(latex)).toEqual(expected);
  });

  it.each([
    "y = \\sin(x)^2",
    "y = 101\\sin(x)",
    "y = \\sin(21x)",
    "y = 2\\sin(2x) + 1",
    "y = \\tan(x)",
    "y = 3\\sin(2y)",
    "y = x^3",
    "y = 2^x",
    "",
    "y =",
  ])("%j is not plotted", (latex) => {
    expect(plotFunction(latex)).toBeNull();
  });
});

describe("the plotted samples", () => {
  it("samples 161 points over the default range, naming every 20th with multiples of π", () => {
    const series = sample("y = 3\\sin(2x)");
    expect(series.xs).toHaveLength(plotSampleCount);
    expect(series.xs[0]).toBe(-2 * Math.PI);
    expect(series.xs[160]).toBe(2 * Math.PI);
    expect(series.ys[40]).toBeCloseTo(3 * Math.sin(2 * -Math.PI));
    expect(series.ys[50]).toBeCloseTo(3 * Math.sin(2 * (-Math.PI + Math.PI / 4)));
    expect(series.labels.filter((label) => label !== "")).toEqual([
      "\u22122\u03c0",
      "\u22123\u03c0/2",
      "\u2212\u03c0",
      "\u2212\u03c0/2",
      "0",
      "\u03c0/2",
      "\u03c0",
      "3\u03c0/2",
      "2\u03c0",
    ]);
    expect(series.labels[80]).toBe("0");
    expect(series.labels[81]).toBe("");
    expect(series.subtitle).toBe("Range: \u22122\u03c0 to 2\u03c0");
  });

  it("labels every sample with its position on another range", () => {
    const series = sample("y = x^2", { from: -0.8, to: 3 });
    expect(series.labels).toHaveLength(plotSampleCount);
    expect(series.labels.slice(0, 3)).toEqual(["-0.80", "-0.78", "-0.75"]);
    expect(series.labels[160]).toBe("3.00");
    expect(series.ys[160]).toBe(9);
    expect(series.subtitle).toBe("Range: -0.8 to 3");
  });

  it.each([
    [0, 1, true],
    [-0.5, 0.25, true],
    [1, 1, false],
    [2, 1, false],
    [Number.NaN, 1, false],
    [0, Number.POSITIVE_INFINITY, false],
  ])("accepts the range %d to %d: %s", (from, to, accepted) => {
    expect(acceptRange(from, to) !== null).toBe(accepted);
  });
});
