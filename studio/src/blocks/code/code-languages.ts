// The languages the code block names: its menu's entries with the tokens each stands for, and
// the label of whatever token a fence carries.

import { codeTexts } from "./messages";

export interface LanguageEntry {
  readonly label: string;
  /** The token written into the fence when the entry is chosen ("" for plain text). */
  readonly token: string;
  /** Further tokens that name the same language. */
  readonly aliases: readonly string[];
}

export const languageEntries: readonly LanguageEntry[] = [
  { label: codeTexts.plainText, token: "", aliases: ["text", "plain", "txt"] },
  { label: "JavaScript", token: "javascript", aliases: ["js", "mjs", "cjs"] },
  { label: "TypeScript", token: "typescript", aliases: ["ts", "mts", "cts"] },
  { label: "JSX", token: "jsx", aliases: [] },
  { label: "TSX", token: "tsx", aliases: [] },
  { label: "Python", token: "python", aliases: ["py"] },
  { label: "Rust", token: "rust", aliases: ["rs"] },
  { label: "C", token: "c", aliases: [] },
  { label: "C++", token: "cpp", aliases: ["c++", "cc", "cxx"] },
  { label: "Java", token: "java", aliases: [] },
  { label: "Go", token: "go", aliases: ["golang"] },
  { label: "PHP", token: "php", aliases: [] },
  { label: "Shell", token: "bash", aliases: ["sh", "shell", "zsh"] },
  { label: "JSON", token: "json", aliases: [] },
  { label: "YAML", token: "yaml", aliases: ["yml"] },
  { label: "XML", token: "xml", aliases: ["xsd", "svg"] },
  { label: "HTML", token: "html", aliases: [] },
  { label: "CSS", token: "css", aliases: [] },
  { label: "Markdown", token: "markdown", aliases: ["md"] },
  { label: "SQL", token: "sql", aliases: ["sqlite", "sqlite3"] },
  { label: "Mermaid", token: "mermaid", aliases: [] },
];

/** The menu entry a token names, or null for a token the menu does not know. */
export function languageEntryFor(token: string): LanguageEntry | null {
  const key = token.trim().toLowerCase();
  return (
    languageEntries.find((entry) => entry.token === key || entry.aliases.includes(key)) ?? null
  );
}

/** What the block calls its language: the entry's label, or an unknown token as written. */
export function languageLabel(token: string): string {
  return languageEntryFor(token)?.label ?? token.trim();
}

/** The menu for a block: every entry, and an unknown token already in the fence as its own. */
export function languageMenu(token: string): readonly LanguageEntry[] {
  const trimmed = token.trim();
  if (trimmed === "" || languageEntryFor(trimmed) !== null) return languageEntries;
  return [...languageEntries, { label: trimmed, token: trimmed, aliases: [] }];
}
