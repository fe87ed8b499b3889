// The bounds a chart block keeps to, shared by validation, editing and drawing.

/** Values in one series. */
export const maxChartValues = 4000;
/** Series in one chart: the chart's own and at most 11 more. */
export const maxChartSeries = 12;
/** Charts in one block's `charts` list. */
export const maxChartsPerBlock = 12;

/** Series colours in order, for series that name none. */
export const defaultSeriesColors = [
  "#fa2990",
  "#9750ff",
  "#3b9bff",
  "#20b969",
  "#d6a824",
  "#20bdc5",
] as const;
