// The stored form of a chart block: a `tavo-chart` fence around one JSON object. Reading splits
// the block into its fence lines and body; writing keeps the writer's fence lines and puts the
// JSON in between, so nothing outside the body ever changes.

import { backtickFenceFor } from "../../editor/scan/fence-length";

export const chartInfo = "tavo-chart";

export interface ChartFence {
  /** The opening fence line as written, info string included. */
  readonly opening: string;
  readonly body: string;
  /** The closing fence line as written. */
  readonly closing: string;
}

const fenceStart = /^ {0,3}(`{3,}|~{3,})/;

/** The fence lines and body of a block's source, or null when it is not a closed fence. */
export function splitChartFence(source: string): ChartFence | null {
  const lines = source.split("\n");
  if (lines.length < 2) return null;
  const opening = lines[0] ?? "";
  const closing = lines[lines.length - 1] ?? "";
  if (!fenceStart.test(opening) || !fenceStart.test(closing)) return null;
  return { opening, closing, body: lines.slice(1, -1).join("\n") };
}

/** The block's source with its body replaced. */
export function withChartBody(fence: ChartFence, body: string): string {
  return `${fence.opening}\n${body}\n${fence.closing}`;
}

/** JSON as the block stores it: two-space indentation. */
export function chartJson(value: unknown): string {
  return JSON.stringify(value, null, 2);
}

/**
 * A new chart block around `value`. JSON written this way never starts a line with a backtick,
 * but a fence longer than any run inside keeps the block closed whatever the strings hold.
 */
export function newChartBlock(value: unknown): string {
  const body = chartJson(value);
  const fence = backtickFenceFor(body);
  return `${fence}${chartInfo}\n${body}\n${fence}`;
}
