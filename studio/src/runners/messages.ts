// Texts of the code runners and the diagram renderer, kept in one place so code and tests share
// them.

export const runTexts = {
  notSupported: "This language is available for editing; execution is not supported.",
  cancelled: "Run cancelled.",
  tooLarge: "This block exceeds the execution size limit.",
  sandboxNoStart: "The local code sandbox could not start.",
  sandboxStopped: "The local code sandbox stopped unexpectedly.",
  unreadable: "The sandbox returned an unreadable result.",
  timeLimit: "Run stopped after reaching the time limit.",
  outputLimit: "The result exceeded the output limit.",
  couldNotRun: "Code could not run.",
  stopped: "Stopped.",
} as const;

/** The Run button's titles. */
export const runTitles = {
  isolated: "Run in an isolated environment",
  sql: "Run in a fresh, in-memory SQLite database",
  mermaid: "Render this diagram",
} as const;

export const mermaidTexts = {
  stopped: "Stopped.",
  blank: "Write a Mermaid diagram before running it.",
  tooLarge: "This diagram is too large. Keep it below 20,000 characters.",
  directives: "Use plain Mermaid diagram source without configuration directives.",
  loadFailed: "The local Mermaid renderer could not be loaded.",
  tookTooLong: "The diagram took too long. Simplify it and try again.",
  imageTooLarge: "The diagram is too large to display.",
  invalidImage: "The diagram did not produce a valid image.",
  notDisplayed: "The diagram could not be displayed.",
  renderedAlt: "Rendered Mermaid diagram",
} as const;

export const sqlTexts = {
  tooLarge: "Code exceeds the execution size limit.",
  tooManyColumns: "Results are limited to 24 columns.",
  tooManyRows: "Results are limited to 200 rows. Add a LIMIT clause to the query.",
  outputLimit: "Query output exceeded the output limit. Select fewer rows or smaller values.",
  noRows: "Completed in a fresh in-memory database. No rows returned.",
} as const;

export const javascriptTexts = {
  noStart: "The local JavaScript sandbox could not start.",
  memoryLimit: "The sandbox could not establish its memory limit.",
  executionLimit: "Run stopped after reaching the execution limit.",
  promisePending: "This promise did not finish. The sandbox has no network or timers.",
  couldNotComplete: "The sandbox could not complete this code.",
  noOutput: "Run completed without output.",
  shortenedNote: "Output shortened to fit the sandbox limit.",
  shortenedLine: "[Output shortened to fit the sandbox limit.]",
  circular: "[Circular]",
  limitMarker: "[Output limit]",
} as const;

export const typescriptTexts = {
  noStart: "The local TypeScript sandbox could not start.",
} as const;

export const pythonTexts = {
  cannotStart: "This environment cannot start the isolated Python sandbox.",
  loadFailed: "The bundled Python runtime could not be loaded. No code was executed.",
  memoryUnbounded: "The bundled Python memory layout cannot be safely bounded.",
  stoppedPrefix: "The local Python sandbox stopped: ",
  initializationFailed: "runtime initialization failed",
  sourceTooLong: "Code exceeds the 100,000 character limit.",
  networkUnavailable: "Network access is unavailable in code blocks.",
  capabilityUnavailable: "This capability is unavailable in code blocks.",
  truncated: "[output truncated]",
  noOutput: "Completed. No output.",
  slowStart: "The local Python runtime took too long to start.",
  slowLoad: "The bundled Python runtime took too long to load. No code was executed.",
  unreadable: "The Python sandbox returned an unreadable result.",
} as const;
