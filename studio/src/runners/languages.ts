// Which fence tokens run, and as what. The token is the info string's first word, read without
// regard to case.

export const runLanguages = ["javascript", "typescript", "python", "sql", "mermaid"] as const;
export type RunLanguage = (typeof runLanguages)[number];

const tokens: Readonly<Record<string, RunLanguage>> = {
  javascript: "javascript",
  js: "javascript",
  mjs: "javascript",
  cjs: "javascript",
  typescript: "typescript",
  ts: "typescript",
  mts: "typescript",
  cts: "typescript",
  python: "python",
  py: "python",
  sql: "sql",
  sqlite: "sql",
  sqlite3: "sql",
  mermaid: "mermaid",
};

/** The language a fence's token runs as, or null for tokens that are only edited. */
export function runLanguageOf(token: string): RunLanguage | null {
  const key = token.trim().toLowerCase();
  return Object.hasOwn(tokens, key) ? (tokens[key] ?? null) : null;
}
