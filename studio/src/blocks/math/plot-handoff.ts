// A drawn block is replaced by a new one whenever its source changes. A plot open on a block the
// writer just edited is handed to the block drawn for the new source, once; a plot is never
// stored in the document.

import type { PlotRange, PlotSeries } from "./math-plot";

export interface PlotState {
  readonly range: PlotRange;
  readonly linked: boolean;
  /** What was last drawn; a detached chart keeps it while the equation changes. */
  readonly series: PlotSeries | null;
}

const handed = new Map<string, PlotState>();
const maxHanded = 16;

export function handOverPlot(source: string, state: PlotState): void {
  handed.delete(source);
  handed.set(source, state);
  // Hand-overs nobody took (the edit was undone at once, the block went away) are dropped.
  while (handed.size > maxHanded) handed.delete(handed.keys().next().value!);
}

export function takeHandedPlot(source: string): PlotState | null {
  const state = handed.get(source) ?? null;
  handed.delete(source);
  return state;
}
