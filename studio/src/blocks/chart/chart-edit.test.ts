import { describe, expect, it } from "vitest";
import {
  addFunctionSeries,
  applyChartDraft,
  applySourceDraft,
  chartDraft,
  clearBounds,
  numberList,
  setBound,
  setLabels,
  setText,
} from "./chart-edit";
import { checkChart, type JsonObject } from "./chart-model";
import { expressionTexts, chartTexts } from "./messages";

const single = {
  type: "line",
  title: "Reading",
  labels: ["Jan", "Feb"],
  values: [3, 5],
  note: "kept",
};
const fenced = (body: unknown, fence = "```") =>
  `${fence}tavo-chart\n${JSON.stringify(body, null, 2)}\n${fence}`;

function bodyOf(source: string): unknown {
  return JSON.parse(source.split("\n").slice(1, -1).join("\n"));
}

describe("applying an edited chart", () => {
  it("replaces a single chart's body with two-space JSON and keeps unknown fields", () => {
    const source = fenced(single, "~~~~");
    const draft = chartDraft(single);
    setText(draft, "title", "Pages read");
    const result = applyChartDraft(source, source, 0, draft);
    if (!result.ok) throw new Error(result.message);
    expect(result.source).toBe(
      `~~~~tavo-chart\n${JSON.stringify({ ...single, title: "Pages read" }, null, 2)}\n~~~~`,
    );
  });

  it("replaces only the edited chart of a list and keeps the root's own fields", () => {
    const other = { type: "bar", values: [1] };
    const source = fenced({ layout: "grid", charts: [other, single], after: 1 });
    const draft = chartDraft(single);
    draft["values"] = [4, 6];
    const result = applyChartDraft(source, source, 1, draft);
    if (!result.ok) throw new Error(result.message);
    expect(bodyOf(result.source)).toEqual({
      layout: "grid",
      charts: [other, { ...single, values: [4, 6] }],
      after: 1,
    });
    expect(Object.keys(bodyOf(result.source) as object)).toEqual(["layout", "charts", "after"]);
  });

  it.each([
    ["the block changed meanwhile", (s: string) => s.replace("Reading", "Writing")],
    ["the block is gone", () => null],
  ])("refuses when %s", (_name, current) => {
    const source = fenced(single);
    const draft = chartDraft(single);
    expect(applyChartDraft(current(source), source, 0, draft)).toEqual({
      ok: false,
      message: chartTexts.staleDraft,
    });
  });

  it.each<[string, (draft: JsonObject) => void]>([
    ["values that no longer match the labels", (d) => (d["values"] = numberList("1, 2, 3"))],
    ["a value that is not a number", (d) => (d["values"] = numberList("1, two"))],
    [
      "bounds that do not increase",
      (d) => (setBound(d, "yAxis", "min", "5"), setBound(d, "yAxis", "max", "1")),
    ],
    ["a bound that is not a number", (d) => setBound(d, "xAxis", "max", "lots")],
    ["a log scale over zero", (d) => ((d["values"] = [0, 1]), (d["yAxis"] = { scale: "log" }))],
  ])("refuses %s and leaves the block alone", (_name, edit) => {
    const source = fenced(single);
    const draft = chartDraft(single);
    edit(draft);
    expect(applyChartDraft(source, source, 0, draft)).toEqual({
      ok: false,
      message: chartTexts.invalidDraft,
    });
  });

  it("never changes the stored object while a draft is edited", () => {
    const stored = structuredClone(single);
    const draft = chartDraft(stored);
    setLabels(draft, "a\nb\n");
    draft["values"] = [9, 9];
    expect(stored).toEqual(single);
    expect(draft["labels"]).toEqual(["a", "b"]);
  });

  it("empties fields back to their defaults, and Auto bounds drops the bounds", () => {
    const draft = chartDraft({ ...single, subtitle: "s", yAxis: { min: 1, max: 9 } });
    setText(draft, "subtitle", "  ");
    setLabels(draft, "");
    clearBounds(draft, "yAxis");
    expect(draft).toEqual({ type: "line", title: "Reading", values: [3, 5], note: "kept" });
  });
});

describe("adding a function series", () => {
  const input = { expression: "x^2", min: -1, max: 1, samples: 3 };

  it("adds the sampled series and makes the x axis numeric at the labels' positions", () => {
    const added = addFunctionSeries(chartDraft(single), input);
    if (!added.ok) throw new Error(added.message);
    expect(added.chart["series"]).toEqual([
      {
        name: "f(x) = x^2",
        expression: "x^2",
        domain: { min: -1, max: 1, samples: 3 },
        xValues: [-1, 0, 1],
        values: [1, 0, 1],
      },
    ]);
    expect(added.chart["xAxis"]).toEqual({ type: "numeric" });
    expect(added.chart["xValues"]).toEqual([1, 2]);
    expect(checkChart(added.chart).ok).toBe(true);
  });

  it("takes numeric labels as the chart's x values and keeps existing x values", () => {
    const numeric = addFunctionSeries(chartDraft({ labels: ["0.5", "2"], values: [1, 2] }), input);
    expect(numeric.ok && numeric.chart["xValues"]).toEqual([0.5, 2]);
    const own = addFunctionSeries(chartDraft({ values: [1, 2], xValues: [7, 8] }), input);
    expect(own.ok && own.chart["xValues"]).toEqual([7, 8]);
  });

  it("samples the default domain from −6.28 to 6.28 with 128 samples", () => {
    const added = addFunctionSeries(chartDraft(single), {
      expression: "sin(x)",
      min: -6.28,
      max: 6.28,
      samples: 128,
    });
    if (!added.ok) throw new Error(added.message);
    const [series] = added.chart["series"] as { xValues: number[]; values: number[] }[];
    expect(series?.xValues).toHaveLength(128);
    expect(series?.xValues[0]).toBe(-6.28);
    expect(series?.xValues[127]).toBe(6.28);
    expect(series?.values[0]).toBeCloseTo(Math.sin(-6.28), 10);
  });

  it.each([
    [
      "an expression that does not parse",
      { ...input, expression: "2x" },
      expressionTexts.arithmetic,
    ],
    ["a domain that does not increase", { ...input, min: 1, max: 1 }, expressionTexts.domain],
    ["a domain field that is not a number", { ...input, min: Number.NaN }, expressionTexts.domain],
    ["values out of range", { ...input, expression: "1/x" }, expressionTexts.range],
  ])("refuses %s", (_name, given, message) => {
    expect(addFunctionSeries(chartDraft(single), given)).toEqual({ ok: false, message });
  });

  it("refuses a twelfth series and a series on a pie", () => {
    const full = chartDraft({ ...single, series: Array(11).fill({ values: [1, 2] }) });
    expect(addFunctionSeries(full, input)).toEqual({
      ok: false,
      message: chartTexts.tooManySeries,
    });
    const pie = chartDraft({ ...single, type: "pie" });
    expect(addFunctionSeries(pie, input)).toEqual({ ok: false, message: chartTexts.pieOneSeries });
  });
});

describe("applying edited JSON source", () => {
  const source = fenced(single);

  it("writes the JSON as typed between the block's fences", () => {
    const text = '{ "values": [1, 2, 3] }';
    expect(applySourceDraft(source, source, `\n${text}\n`)).toEqual({
      ok: true,
      source: `\`\`\`tavo-chart\n${text}\n\`\`\``,
    });
  });

  it.each([
    ["text that is not JSON", "{ values: [1] }"],
    ["JSON that is not an object", "[1, 2]"],
    ["a chart that breaks a rule", '{ "values": [1, 2], "labels": ["a"] }'],
    ["thirteen charts", JSON.stringify({ charts: Array(13).fill({ values: [1] }) })],
    ["a list with one bad chart", JSON.stringify({ charts: [{ values: [1] }, { values: [] }] })],
  ])("refuses %s", (_name, text) => {
    expect(applySourceDraft(source, source, text)).toEqual({
      ok: false,
      message: chartTexts.invalidSource,
    });
  });

  it("refuses when the block changed or is gone", () => {
    for (const current of [source.replace("3", "4"), null]) {
      expect(applySourceDraft(current, source, '{ "values": [1] }')).toEqual({
        ok: false,
        message: chartTexts.staleSource,
      });
    }
  });
});
