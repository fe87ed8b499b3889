import { describe, expect, it } from "vitest";
import { defaultSeriesColors } from "./chart-limits";
import { checkChart, checkChartBody } from "./chart-model";

const base = { labels: ["a", "b"], values: [1, 2] };

function valid(chart: object): boolean {
  return checkChart(chart).ok;
}

describe("chart rules", () => {
  it.each([
    ["labels and values of the same length", base],
    ["values without labels", { values: [3] }],
    ["an unknown type, drawn as a bar chart", { ...base, type: "radar" }],
    ["a short colour", { ...base, color: "#abc" }],
    ["a colour with alpha", { ...base, color: "#aabbccdd" }],
    ["axes with bounds and titles", { ...base, yAxis: { min: 0, max: 10, title: "t", unit: "u" } }],
    ["a log y axis over positive values", { ...base, yAxis: { scale: "log", min: 0.1 } }],
    ["a log x axis over numeric x values", { ...base, xValues: [1, 10], xAxis: { scale: "log" } }],
    ["a log x axis on a numeric axis", { ...base, xAxis: { type: "numeric", scale: "log" } }],
    ["a pie with one series", { ...base, type: "pie", series: [] }],
    ["a series of matching length", { ...base, series: [{ name: "b", values: [3, 4] }] }],
    [
      "a series with its own x values",
      { ...base, series: [{ values: [1, 2, 3], xValues: [0, 1, 2] }] },
    ],
    [
      "a function series that evaluates",
      {
        ...base,
        series: [
          {
            expression: "x^2",
            domain: { min: -1, max: 1, samples: 3 },
            xValues: [-1, 0, 1],
            values: [1, 0, 1],
          },
        ],
      },
    ],
    ["4,000 values", { values: Array(4000).fill(1) }],
    ["unknown fields, which are kept", { ...base, note: "kept" }],
  ])("accepts %s", (_name, chart) => {
    expect(valid(chart)).toBe(true);
  });

  it.each([
    ["values [1, 2] with labels [a]", { values: [1, 2], labels: ["a"] }],
    ["a pie with a second series", { ...base, type: "pie", series: [{ values: [1, 2] }] }],
    ["a donut with a second series", { ...base, type: "donut", series: [{ values: [1, 2] }] }],
    ["no values", { labels: [] }],
    ["empty values", { values: [] }],
    ["4,001 values", { values: Array(4001).fill(1) }],
    ["a value that is not a number", { values: [1, "2"] }],
    ["a label that is not text", { values: [1], labels: [1] }],
    ["a title that is not text", { ...base, title: 3 }],
    ["a colour without #", { ...base, color: "fa2990" }],
    ["a colour of two digits", { ...base, color: "#ab" }],
    ["a colour of nine digits", { ...base, color: "#aabbccdde" }],
    ["x values of another length", { ...base, xValues: [1] }],
    ["an axis minimum equal to the maximum", { ...base, yAxis: { min: 2, max: 2 } }],
    ["an axis minimum above the maximum", { ...base, xAxis: { min: 3, max: 2 } }],
    ["an unknown scale", { ...base, yAxis: { scale: "sqrt" } }],
    ["an unknown x axis type", { ...base, xAxis: { type: "time" } }],
    ["a log axis with a bound of zero", { ...base, yAxis: { scale: "log", min: 0 } }],
    ["a log y axis meeting zero", { values: [0, 1], yAxis: { scale: "log" } }],
    [
      "a log y axis meeting a negative value in a further series",
      { ...base, yAxis: { scale: "log" }, series: [{ values: [1, -1] }] },
    ],
    ["a log x axis without numeric x values", { ...base, xAxis: { scale: "log" } }],
    ["a log x axis meeting x = 0", { ...base, xValues: [0, 1], xAxis: { scale: "log" } }],
    [
      "a log x axis meeting a series' negative x value",
      {
        ...base,
        xValues: [1, 2],
        xAxis: { scale: "log" },
        series: [{ values: [1], xValues: [-1] }],
      },
    ],
    ["twelve further series", { ...base, series: Array(12).fill({ values: [1, 2] }) }],
    ["a series of another length", { ...base, series: [{ values: [1, 2, 3] }] }],
    ["a series that is not an object", { ...base, series: [[1, 2]] }],
    [
      "a function series that cannot be parsed",
      {
        ...base,
        series: [{ values: [1, 2], expression: "2x", domain: { min: 0, max: 1, samples: 2 } }],
      },
    ],
    [
      "a function series with a reversed domain",
      {
        ...base,
        series: [{ values: [1, 2], expression: "x", domain: { min: 1, max: 0, samples: 2 } }],
      },
    ],
    [
      "a function series without a domain",
      { ...base, series: [{ values: [1, 2], expression: "x" }] },
    ],
    [
      "a function series that leaves the finite range",
      {
        ...base,
        series: [{ values: [1, 2], expression: "1/x", domain: { min: 0, max: 1, samples: 2 } }],
      },
    ],
  ])("refuses %s", (_name, chart) => {
    expect(valid(chart)).toBe(false);
  });

  it("fills in the title, series names and colours in order", () => {
    const checked = checkChart({
      ...base,
      type: "radar",
      series: [{ values: [1, 2] }, { values: [3, 4], color: "#000" }, { values: [5, 6] }],
    });
    if (!checked.ok) throw new Error(checked.problems.join(" "));
    const { chart } = checked;
    expect(chart.type).toBe("bar");
    expect(chart.title).toBe("Chart");
    expect(chart.series.map((series) => series.color)).toEqual([
      defaultSeriesColors[0],
      defaultSeriesColors[1],
      "#000",
      defaultSeriesColors[3],
    ]);
    expect(chart.series.map((series) => series.name)).toEqual([
      "Series 1",
      "Series 2",
      "Series 3",
      "Series 4",
    ]);
    expect(chart.numericX).toBe(false);
  });

  it("places values at numeric labels, else at their positions, on a numeric axis", () => {
    const numeric = checkChart({ labels: ["1", "10"], values: [1, 2], xAxis: { type: "numeric" } });
    const named = checkChart({ labels: ["a", "b"], values: [1, 2], xAxis: { type: "numeric" } });
    expect(numeric.ok && numeric.chart.xValues).toEqual([1, 10]);
    expect(named.ok && named.chart.xValues).toEqual([1, 2]);
  });
});

describe("chart block bodies", () => {
  it.each([
    ["one chart", JSON.stringify(base), 1],
    ["a list of charts", JSON.stringify({ title: "kept", charts: [base, base] }), 2],
    ["twelve charts", JSON.stringify({ charts: Array(12).fill(base) }), 12],
  ])("reads %s", (_name, text, count) => {
    const checked = checkChartBody(text);
    expect(checked.ok && checked.charts.length).toBe(count);
  });

  it.each([
    ["text that is not JSON", "{"],
    ["a list", "[]"],
    ["an empty chart list", JSON.stringify({ charts: [] })],
    ["thirteen charts", JSON.stringify({ charts: Array(13).fill(base) })],
    ["charts that is not a list", JSON.stringify({ charts: base })],
    ["a list holding one invalid chart", JSON.stringify({ charts: [base, { values: [] }] })],
  ])("refuses %s", (_name, text) => {
    const checked = checkChartBody(text);
    expect(checked.ok).toBe(false);
    if (!checked.ok) expect(checked.problems.length).toBeGreaterThan(0);
  });

  it("names the chart of a list that needs attention", () => {
    const checked = checkChartBody(JSON.stringify({ charts: [base, { values: [1], labels: [] }] }));
    expect(checked.ok).toBe(false);
    if (!checked.ok) expect(checked.problems[0]).toMatch(/^Chart 2: /);
  });
});
