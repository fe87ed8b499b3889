// The fenced code block's stored form: an opening fence of three or more backticks or tildes
// (indented at most three spaces) with an info string, the body, and a closing fence of the same
// character at least as long (or the end of the text). Writing a block back keeps its fence
// unless the body holds a run of that character long enough to close it early; then the fence
// grows to one more than the longest such run.

import { fenceLengthFor, type FenceCharacter } from "../../editor/scan/fence-length";

export const codeFenceTexts = {
  emptyBlock: "An empty block is not a code fence",
  notFenced: "This block is not a fenced code block",
} as const;

/** The warning for a language token TAVO cannot highlight. */
export function unknownLanguageWarning(token: string): string {
  return `TAVO has no highlighting for "${token}". The code is kept exactly as written and stays editable.`;
}

export interface CodeFence {
  /** The blanks before the opening fence (at most three), kept on both fences. */
  readonly indent: string;
  readonly character: FenceCharacter;
  /** How many fence characters the opening fence has. */
  readonly length: number;
  /** The language token: the info string's first word ("" when there is none). */
  readonly language: string;
  /** Everything on the opening line after the fence, exactly as written. */
  readonly info: string;
  /** The lines between the fences, as written. */
  readonly body: readonly string[];
  /** Whether a closing fence was found (else the body runs to the end). */
  readonly closed: boolean;
}

export type CodeFenceParse =
  { readonly ok: true; readonly fence: CodeFence } | { readonly ok: false; readonly error: string };

const openingFence = /^( {0,3})(`{3,}|~{3,})(.*)$/;

/** The info string's first word. */
export function languageToken(info: string): string {
  return info.trim().split(/\s+/, 1)[0] ?? "";
}

function isClosingFence(line: string, character: FenceCharacter, length: number): boolean {
  const match = /^ {0,3}(`+|~+)[ \t]*$/.exec(line);
  return match !== null && match[1]![0] === character && match[1]!.length >= length;
}

export function parseCodeFence(source: string): CodeFenceParse {
  if (source.trim() === "") return { ok: false, error: codeFenceTexts.emptyBlock };
  const lines = source.replace(/\r\n?/g, "\n").split("\n");
  const opening = openingFence.exec(lines[0]!);
  if (opening === null) return { ok: false, error: codeFenceTexts.notFenced };
  const [, indent = "", marks = "", info = ""] = opening;
  const character = marks[0] as FenceCharacter;
  // A backtick fence's info string may not hold a backtick: such a line is inline code.
  if (character === "`" && info.includes("`")) {
    return { ok: false, error: codeFenceTexts.notFenced };
  }
  let end = lines.length;
  for (let i = 1; i < lines.length; i += 1) {
    if (isClosingFence(lines[i]!, character, marks.length)) {
      end = i;
      break;
    }
  }
  return {
    ok: true,
    fence: {
      indent,
      character,
      length: marks.length,
      language: languageToken(info),
      info,
      body: lines.slice(1, end),
      closed: end < lines.length,
    },
  };
}

/** The block written back: the fence, the info string, the body and the fence again. */
export function serialiseCodeFence(fence: CodeFence): string {
  const body = fence.body.join("\n");
  const marks = fence.character.repeat(fenceLengthFor(body, fence.character, fence.length));
  const opening = `${fence.indent}${marks}${fence.info}`;
  const closing = `${fence.indent}${marks}`;
  return [opening, ...fence.body, closing].join("\n");
}

/** The same block with its language token replaced and the rest of the info string kept. */
export function withLanguage(fence: CodeFence, language: string): CodeFence {
  const at = fence.info.indexOf(fence.language);
  const info =
    fence.language === "" || at < 0
      ? `${language}${fence.info.trim() === "" ? "" : ` ${fence.info.trim()}`}`
      : `${fence.info.slice(0, at)}${language}${fence.info.slice(at + fence.language.length)}`;
  return { ...fence, info, language: languageToken(info) };
}

/** The same block with a new body. */
export function withBody(fence: CodeFence, body: string): CodeFence {
  return { ...fence, body: body.replace(/\r\n?/g, "\n").split("\n") };
}

/**
 * The language tokens the editor highlights (compared in lower case), and the plain-text tokens
 * that need none; a block in any other language is kept and edited without highlighting.
 */
export const highlightedLanguages: ReadonlySet<string> = new Set([
  "js",
  "javascript",
  "mjs",
  "cjs",
  "jsx",
  "ts",
  "typescript",
  "tsx",
  "json",
  "html",
  "htm",
  "xml",
  "svg",
  "css",
  "md",
  "markdown",
  "python",
  "py",
  "sql",
  "mermaid",
  "text",
  "txt",
  "plain",
  "plaintext",
]);

/** The warning for the block's language, or null when it is known or there is none. */
export function languageWarning(fence: CodeFence): string | null {
  if (fence.language === "" || highlightedLanguages.has(fence.language.toLowerCase())) return null;
  return unknownLanguageWarning(fence.language);
}
