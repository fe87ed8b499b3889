import { describe, expect, it } from "vitest";
import { chartConfiguration, withAlpha } from "./chart-config";
import { defaultSeriesColors } from "./chart-limits";
import { checkChart } from "./chart-model";

const theme = { text: "#111", grid: "#eee", font: "sans-serif" };

function configFor(stored: object) {
  const checked = checkChart(stored);
  if (!checked.ok) throw new Error(checked.problems.join(" "));
  return chartConfiguration(checked.chart, theme) as unknown as {
    type: string;
    data: { labels?: string[]; datasets: Record<string, unknown>[] };
    options: {
      scales?: Record<string, Record<string, unknown>>;
      plugins: Record<string, { display?: boolean; text?: string }>;
    };
  };
}

describe("charts as drawing configurations", () => {
  it.each([
    ["line", "line"],
    ["area", "line"],
    ["bar", "bar"],
    ["pie", "pie"],
    ["donut", "doughnut"],
    ["scatter", "scatter"],
    ["radar", "bar"],
  ])("draws %s as %s", (type, drawn) => {
    expect(configFor({ type, values: [1, 2] }).type).toBe(drawn);
  });

  it("fills an area down to zero and leaves a line unfilled", () => {
    expect(configFor({ type: "area", values: [1] }).data.datasets[0]?.["fill"]).toBe("origin");
    expect(configFor({ type: "line", values: [1] }).data.datasets[0]?.["fill"]).toBe(false);
  });

  it("puts labelled values in categories and numbered positions where labels are missing", () => {
    expect(configFor({ labels: ["a", "b"], values: [1, 2] }).data.labels).toEqual(["a", "b"]);
    expect(configFor({ values: [5, 6, 7] }).data.labels).toEqual(["1", "2", "3"]);
  });

  it("places series at their x values on log axes with the writer's bounds and titles", () => {
    const config = configFor({
      type: "line",
      values: [1, 10],
      xValues: [1, 100],
      unit: "km",
      xAxis: { scale: "log", title: "Distance" },
      yAxis: { scale: "log", min: 0.5, max: 20 },
      series: [{ values: [3], xValues: [5] }],
    });
    expect(config.data.labels).toBeUndefined();
    expect(config.data.datasets.map((d) => d["data"])).toEqual([
      [
        { x: 1, y: 1 },
        { x: 100, y: 10 },
      ],
      [{ x: 5, y: 3 }],
    ]);
    expect(config.options.scales?.["x"]).toMatchObject({
      type: "logarithmic",
      title: { display: true, text: "Distance" },
    });
    expect(config.options.scales?.["y"]).toMatchObject({
      type: "logarithmic",
      min: 0.5,
      max: 20,
      title: { display: true, text: "(km)" },
    });
  });

  it("colours series in order and a pie's slices from the palette", () => {
    const lines = configFor({
      values: [1],
      series: [{ values: [2] }, { values: [3], color: "#123" }],
    });
    expect(lines.data.datasets.map((d) => d["borderColor"])).toEqual([
      defaultSeriesColors[0],
      defaultSeriesColors[1],
      "#123",
    ]);
    const pie = configFor({ type: "pie", values: [1, 2, 3], color: "#000000" });
    expect(pie.data.datasets[0]?.["backgroundColor"]).toEqual([
      "#000000",
      defaultSeriesColors[1],
      defaultSeriesColors[2],
    ]);
    expect(pie.options.scales).toBeUndefined();
    expect(pie.options.plugins["legend"]?.display).toBe(true);
  });

  it("titles the chart and shows a subtitle only when there is one", () => {
    const config = configFor({ values: [1], subtitle: "Weekly" });
    expect(config.options.plugins["title"]).toMatchObject({ display: true, text: "Chart" });
    expect(config.options.plugins["subtitle"]).toMatchObject({ display: true, text: "Weekly" });
    expect(configFor({ values: [1] }).options.plugins["subtitle"]?.display).toBe(false);
  });

  it.each([
    ["#abc", 0.5, "rgba(170, 187, 204, 0.5)"],
    ["#aabbcc80", 0.5, "rgba(170, 187, 204, 0.251)"],
    ["#fa2990", 1, "rgba(250, 41, 144, 1)"],
    ["#abcde", 1, "#abcde"],
  ])("%s at %d opacity is %s", (color, alpha, expected) => {
    expect(withAlpha(color, alpha)).toBe(expected);
  });
});
