// A checked chart as a Chart.js configuration. Only types come from Chart.js here, so this module
// (and the start-up bundle) stays free of the engine; the engine itself loads on first draw.

import type { ChartConfiguration, ChartDataset, ScaleOptions } from "chart.js";
import { defaultSeriesColors } from "./chart-limits";
import type { Chart, ChartAxis, ChartSeries } from "./chart-model";

/** The colours the drawing takes from the Studio's theme. */
export interface ChartTheme {
  readonly text: string;
  readonly grid: string;
  readonly font: string;
}

type Point = { x: number; y: number };
type AnyDataset = ChartDataset<"line" | "bar" | "pie" | "doughnut" | "scatter", (number | Point)[]>;

/** "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" with its opacity multiplied by `alpha`. */
export function withAlpha(color: string, alpha: number): string {
  let hex = color.slice(1);
  if (hex.length === 3 || hex.length === 4) hex = [...hex].map((digit) => digit + digit).join("");
  if (hex.length !== 6 && hex.length !== 8) return color;
  const channel = (at: number) => parseInt(hex.slice(at, at + 2), 16);
  const own = hex.length === 8 ? channel(6) / 255 : 1;
  return `rgba(${channel(0)}, ${channel(2)}, ${channel(4)}, ${Number((own * alpha).toFixed(3))})`;
}

function axisTitle(axis: ChartAxis, unit: string | null) {
  const shownUnit = axis.unit ?? unit;
  const text = [axis.title, shownUnit === null ? null : `(${shownUnit})`]
    .filter((part) => part !== null && part !== "")
    .join(" ");
  return { display: text !== "", text };
}

function bounds(axis: ChartAxis) {
  return {
    ...(axis.min === null ? {} : { min: axis.min }),
    ...(axis.max === null ? {} : { max: axis.max }),
  };
}

/** Long series draw without point markers: thousands of dots only hide the line. */
function pointRadius(count: number): number {
  return count > 200 ? 0 : 3;
}

function seriesData(chart: Chart, series: ChartSeries): (number | Point)[] {
  if (!chart.numericX) return [...series.values];
  const xs = series.xValues ?? chart.xValues;
  return series.values.map((y, index) => ({ x: xs[index] ?? index + 1, y }));
}

function dataset(chart: Chart, series: ChartSeries): AnyDataset {
  const data = seriesData(chart, series);
  const common = { label: series.name, data, borderColor: series.color };
  switch (chart.type) {
    case "bar":
      return { ...common, type: "bar", backgroundColor: withAlpha(series.color, 0.75) };
    case "scatter":
      return {
        ...common,
        type: "scatter",
        backgroundColor: withAlpha(series.color, 0.75),
        pointRadius: data.length > 1000 ? 2 : 3,
      };
    case "line":
    case "area":
      return {
        ...common,
        type: "line",
        backgroundColor: withAlpha(series.color, chart.type === "area" ? 0.25 : 1),
        fill: chart.type === "area" ? "origin" : false,
        pointRadius: pointRadius(data.length),
        borderWidth: 2,
        tension: 0,
      };
    case "pie":
    case "donut":
      return {
        ...common,
        type: chart.type === "pie" ? "pie" : "doughnut",
        // A pie's slices are told apart by colour: the series' own first, then the palette.
        backgroundColor: series.values.map((_, index) =>
          index === 0 ? series.color : defaultSeriesColors[index % defaultSeriesColors.length]!,
        ),
        borderColor: "transparent",
      };
  }
}

function categoryLabels(chart: Chart): string[] {
  const count = chart.series[0]?.values.length ?? 0;
  return chart.labels !== null
    ? [...chart.labels]
    : Array.from({ length: count }, (_, index) => String(index + 1));
}

function scales(chart: Chart, theme: ChartTheme): Record<string, ScaleOptions> {
  const grid = { color: theme.grid };
  const ticks = { color: theme.text };
  const x = chart.numericX
    ? { type: chart.xAxis.scale === "log" ? "logarithmic" : "linear", ...bounds(chart.xAxis) }
    : { type: "category", ...bounds(chart.xAxis) };
  const y = {
    type: chart.yAxis.scale === "log" ? "logarithmic" : "linear",
    ...bounds(chart.yAxis),
  };
  return {
    x: { ...x, grid, ticks, title: { ...axisTitle(chart.xAxis, null), color: theme.text } },
    y: {
      ...y,
      // Bars and areas read from zero unless the writer set a bound or asked for a log scale.
      ...(chart.type === "bar" || chart.type === "area" ? { beginAtZero: true } : {}),
      grid,
      ticks,
      title: { ...axisTitle(chart.yAxis, chart.unit), color: theme.text },
    },
  } as Record<string, ScaleOptions>;
}

export function chartConfiguration(chart: Chart, theme: ChartTheme): ChartConfiguration {
  const round = chart.type === "pie" || chart.type === "donut";
  const baseType =
    chart.type === "area" ? "line" : chart.type === "donut" ? "doughnut" : chart.type;
  const unit = chart.unit === null ? "" : ` ${chart.unit}`;
  const font = { family: theme.font };
  return {
    type: baseType,
    data: {
      ...(chart.numericX && !round ? {} : { labels: categoryLabels(chart) }),
      datasets: chart.series.map((series) => dataset(chart, series)),
    },
    options: {
      responsive: true,
      maintainAspectRatio: false,
      // Charts redraw whenever their block is drawn again; motion there would only distract.
      animation: false,
      color: theme.text,
      font,
      plugins: {
        title: { display: true, text: chart.title, color: theme.text, font: { ...font, size: 14 } },
        subtitle: {
          display: chart.subtitle !== null && chart.subtitle !== "",
          text: chart.subtitle ?? "",
          color: theme.text,
        },
        legend: {
          display: round || chart.series.length > 1,
          labels: { color: theme.text },
        },
        tooltip: {
          callbacks: {
            label: (item) => {
              const raw = item.raw as number | Point;
              const y = typeof raw === "number" ? raw : raw.y;
              return `${item.dataset.label ?? ""}: ${y}${unit}`;
            },
          },
        },
      },
      ...(round ? {} : { scales: scales(chart, theme) }),
    },
  } as ChartConfiguration;
}
