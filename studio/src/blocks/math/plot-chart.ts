// Draws a plotted equation as a small line chart in SVG: the curve, the zero lines where they
// fall inside the chart, and the named sample positions along the bottom.

import { plotColour, type PlotSeries } from "./math-plot";

const svgNs = "http://www.w3.org/2000/svg";
const width = 640;
const height = 240;
const pad = { left: 44, right: 12, top: 12, bottom: 28 };
/** At most this many position labels are drawn, so positions with decimals stay readable. */
const maxDrawnLabels = 9;

function svg<K extends keyof SVGElementTagNameMap>(
  name: K,
  attributes: Record<string, string | number>,
): SVGElementTagNameMap[K] {
  const node = document.createElementNS(svgNs, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  return node;
}

function extent(values: readonly number[]): [number, number] {
  let low = Infinity;
  let high = -Infinity;
  for (const v of values) {
    if (!Number.isFinite(v)) continue;
    low = Math.min(low, v);
    high = Math.max(high, v);
  }
  if (low === Infinity) return [-1, 1];
  if (low === high) return [low - 1, high + 1];
  return [low, high];
}

function shortNumber(value: number): string {
  return Number.isInteger(value) ? String(value) : value.toFixed(2);
}

export function drawPlotChart(series: PlotSeries, label: string): SVGSVGElement {
  const root = svg("svg", {
    viewBox: `0 0 ${width} ${height}`,
    role: "img",
    "aria-label": label,
    class: "math-plot__chart",
  });
  const [xLow, xHigh] = extent(series.xs);
  const [yLow, yHigh] = extent(series.ys);
  const sx = (x: number) =>
    pad.left + ((x - xLow) / (xHigh - xLow)) * (width - pad.left - pad.right);
  const sy = (y: number) =>
    height - pad.bottom - ((y - yLow) / (yHigh - yLow)) * (height - pad.top - pad.bottom);

  const axes = svg("g", { class: "math-plot__axes" });
  if (yLow <= 0 && yHigh >= 0) {
    axes.append(svg("line", { x1: pad.left, x2: width - pad.right, y1: sy(0), y2: sy(0) }));
  }
  if (xLow <= 0 && xHigh >= 0) {
    axes.append(svg("line", { x1: sx(0), x2: sx(0), y1: pad.top, y2: height - pad.bottom }));
  }
  for (const y of [yLow, yHigh]) {
    const text = svg("text", { x: pad.left - 6, y: sy(y), "text-anchor": "end" });
    text.textContent = shortNumber(y);
    axes.append(text);
  }
  const named = series.labels.flatMap((text, i) => (text === "" ? [] : [i]));
  const step = Math.max(1, Math.ceil((named.length - 1) / (maxDrawnLabels - 1)));
  named.forEach((index, n) => {
    if (n % step !== 0 && n !== named.length - 1) return;
    const text = svg("text", {
      x: sx(series.xs[index]!),
      y: height - 8,
      "text-anchor": "middle",
    });
    text.textContent = series.labels[index]!;
    axes.append(text);
  });

  const points = series.xs
    .map((x, i) => [x, series.ys[i]!] as const)
    .filter(([, y]) => Number.isFinite(y))
    .map(([x, y], i) => `${i === 0 ? "M" : "L"}${sx(x).toFixed(2)},${sy(y).toFixed(2)}`)
    .join("");
  const line = svg("path", {
    d: points,
    fill: "none",
    stroke: plotColour,
    "stroke-width": 2,
    class: "math-plot__line",
  });
  root.append(axes, line);
  return root;
}
