// Texts of the chart block and its function expressions, kept in one place so code and tests
// share them.

export const chartTexts = {
  defaultTitle: "Chart",
  invalid: "Chart data needs attention.",
  editChartData: "Edit chart data",
  editChart: "Edit chart",
  editJsonSource: "Edit JSON source",
  jsonTitle: "Chart JSON",
  applyChanges: "Apply changes",
  cancel: "Cancel",
  close: "Close",
  apply: "Apply",
  autoBounds: "Auto bounds",
  addFunctionSeries: "Add function series",
  addSeries: "Add series",
  removeSeries: "Remove series",
  staleDraft: "The chart changed while this draft was open. Reload it before applying edits.",
  staleSource: "The chart changed while this draft was open. Close and reopen source to reload it.",
  invalidDraft: "Check matching data, increasing axis bounds, and positive values for log scales.",
  invalidSource: "Check matching labels, finite values and valid axes for each chart.",
  drawFailed: "This chart could not be drawn. Its data is kept exactly as written.",
  rowLabel: (n: number) => `Row ${n}`,
  countBy: (column: string) => `Count by ${column}`,
  emptyCategory: "Empty",
  rowsSeries: "Rows",
  rowsUnit: "rows",
  tableWithoutRows: "Add rows to this table before drawing a chart from it.",
  tableTooLong: "A chart draws at most 4,000 values; this table has more rows or categories.",
  functionName: (expression: string) => `f(x) = ${expression}`,
  tooManySeries: "A chart holds at most 12 series.",
  pieOneSeries: "Pie and donut charts draw a single series.",
} as const;

/** The editor's field labels. */
export const chartFieldTexts = {
  title: "Title",
  subtitle: "Subtitle",
  type: "Chart type",
  labels: "Labels (one per line)",
  seriesName: "Series name",
  seriesValues: "Values (separated by commas)",
  seriesColor: "Colour",
  xAxis: "X axis",
  yAxis: "Y axis",
  axisTitle: "Axis title",
  axisUnit: "Unit",
  axisScale: "Scale",
  axisMin: "Minimum",
  axisMax: "Maximum",
  axisType: "Axis values",
  expression: "f(x) =",
  domainMin: "From x",
  domainMax: "To x",
  samples: "Samples",
  chartNumber: (n: number) => `Chart ${n}`,
} as const;

export const chartTypeLabels = {
  line: "Line",
  bar: "Bar",
  area: "Area",
  donut: "Donut",
  pie: "Pie",
  scatter: "Scatter",
} as const;

/** What a function expression or its domain is refused with. */
export const expressionTexts = {
  length: "Use an expression of 1–512 characters.",
  tooComplex: "This expression is too complex.",
  closeParentheses: "Close the parentheses.",
  useFunction: (name: string) => `Use ${name}(x).`,
  closeFunction: "Close the function parentheses.",
  unknownName: "Use x, pi, e, arithmetic and supported mathematical functions.",
  arithmetic: "Use explicit multiplication (*) and valid arithmetic.",
  domain: "Use an increasing domain within ±1,000,000 and 2–512 samples.",
  range: "The function must stay finite and within ±1 trillion throughout this domain.",
} as const;
