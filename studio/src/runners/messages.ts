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
