// Texts of the code block and its run control, kept in one place so code and tests share them.

export const codeTexts = {
  title: "Code",
  plainText: "Plain text",
  language: "Language",
  copyCode: "Copy code",
  run: "Run",
  stop: "Stop",
  running: "Running…",
  output: "Output",
  error: "Error",
  copyOutput: "Copy output",
  clearOutput: "Clear output",
  stale: "Source changed — run again",
  completed: "Completed.",
  createTable: "Create table",
  createChart: "Create chart",
  stopped: "Stopped.",
  couldNotRun: "Code could not run.",
} as const;
