// The chart block: a `tavo-chart` fence around one chart object or a `charts` list.

import { checkChartBody, readChartBody, type ChartBody } from "../chart/chart-model";
import { chartJson, newChartBlock, splitChartFence } from "../chart/chart-source";
import { chartTexts } from "../chart/messages";
import {
  inertCapabilities,
  locateBlock,
  withinSourceLimit,
  type BlockDefinition,
} from "./block-definition";
import { definitionTexts } from "./messages";

function storedValue(body: ChartBody): unknown {
  return body.kind === "single" ? body.chart : body.root;
}

/** Each chart's title, then one line per value: its label (or position) and the number. */
function chartPlainText(body: ChartBody): string {
  const json = chartJson(storedValue(body));
  const checked = checkChartBody(json);
  if (!checked.ok) return json;
  const lines: string[] = [];
  for (const chart of checked.charts) {
    lines.push(chart.title);
    chart.series[0]?.values.forEach((value, index) => {
      lines.push(`${chart.labels?.[index] ?? String(index + 1)}\t${value}`);
    });
  }
  return lines.join("\n");
}

export const chartDefinition: BlockDefinition<ChartBody> = {
  kind: "chart",
  label: "Chart",
  schemaId: "tavo.chart-block",
  schemaVersion: 1,
  fallback: "A fenced JSON block, readable anywhere",
  capabilities: inertCapabilities,
  // A list of charts holding series with their domains nests six levels of JSON deep.
  limits: { maxSourceBytes: 262144, maxDepth: 6 },
  locate: (text, position) => locateBlock("chart", text, position),
  parse(source) {
    if (!withinSourceLimit(chartDefinition, source)) {
      return { ok: false, error: definitionTexts.tooLarge };
    }
    const fence = splitChartFence(source);
    const read = fence === null ? null : readChartBody(fence.body);
    if (read === null || !read.ok) return { ok: false, error: chartTexts.invalid };
    return { ok: true, value: read.body };
  },
  serialise: (body) => newChartBlock(storedValue(body)),
  toPlainText: chartPlainText,
  validate(body) {
    const checked = checkChartBody(chartJson(storedValue(body)));
    if (checked.ok) return [];
    return checked.problems.map((message) => ({ severity: "error" as const, message }));
  },
};
