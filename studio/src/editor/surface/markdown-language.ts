// The Markdown language of the writing surface: CommonMark with the GFM extensions (tables,
// strikethrough, task lists, autolinks). HTML inside a document is not handed to an HTML parser
// and fenced code is not highlighted by language, so the editor loads no other grammar and each
// keystroke parses only Markdown.

import { commonmarkLanguage, markdownKeymap } from "@codemirror/lang-markdown";
import { Language } from "@codemirror/language";
import { Prec, type Extension } from "@codemirror/state";
import { keymap } from "@codemirror/view";
import { GFM, MarkdownParser } from "@lezer/markdown";
import { SectionedMarkdownParser } from "./sectioned-parser";

function gfmParser(): MarkdownParser {
  const base = commonmarkLanguage.parser;
  if (!(base instanceof MarkdownParser)) throw new TypeError("The Markdown base parser is missing");
  return base.configure([GFM]);
}

/** The parser the editor's language and the block scan share, so both see the same blocks. */
export const writingParser = gfmParser();

/**
 * Shares the CommonMark language's data facet: the list-continuing Enter and the markup-aware
 * Backspace of the Markdown keymap recognise the language by that facet. The document is parsed
 * in sections, so a keystroke parses its own section only.
 */
export const writingLanguage = new Language(
  commonmarkLanguage.data,
  new SectionedMarkdownParser(writingParser),
  [],
  "markdown",
);

/** The language with its keymap (Enter continues lists and quotes). */
export function markdownLanguageSupport(): Extension {
  return [writingLanguage, Prec.high(keymap.of(markdownKeymap))];
}
