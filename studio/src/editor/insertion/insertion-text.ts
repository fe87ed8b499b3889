// What the insertion dialog writes into the text: an image "![description](target)" or a file
// link "[label](target)", escaped so that whatever the writer typed reads back as typed.

import type { EditorState, TransactionSpec } from "@codemirror/state";
import { rangeTouchesPrivate } from "../private/private-ranges";
import { classifyLinkTarget } from "../references/link-target";
import { insertionTexts } from "./messages";

export type InsertionKind = "image" | "file";

/** The editor commands that open the dialog, and the kind each opens. */
export const insertionCommands = { "media.image": "image", "media.file": "file" } as const;

export interface InsertionFields {
  readonly target: string;
  /** The image's description, or the file link's text. */
  readonly text: string;
}

export type InsertionCheck =
  | { readonly ok: true; readonly markdown: string; readonly warning: string | null }
  | { readonly ok: false; readonly field: "target" | "text"; readonly problem: string };

const lineBreaks = /\r\n|\r|\n/g;

/** Bracketed text: "\", "[" and "]" escaped so they cannot end it; line breaks become spaces. */
export function escapeBracketText(text: string): string {
  return text.replace(/[\\[\]]/g, "\\$&").replace(lineBreaks, " ");
}

/**
 * A target as written in parentheses. One with whitespace or parentheses, or one starting with
 * "<" (which would otherwise open the bracketed form), goes in angle brackets with "\", "<" and
 * ">" escaped.
 */
export function writtenTarget(target: string): string {
  const single = target.replace(lineBreaks, " ");
  if (!/[\s()]/.test(single) && !single.startsWith("<")) return single;
  return `<${single.replace(/[\\<>]/g, "\\$&")}>`;
}

export function insertionMarkdown(kind: InsertionKind, fields: InsertionFields): string {
  const target = fields.target.trim();
  const text = fields.text.trim();
  if (kind === "image") return `![${escapeBracketText(text)}](${writtenTarget(target)})`;
  return `[${escapeBracketText(text === "" ? target : text)}](${writtenTarget(target)})`;
}

/** The warning the dialog shows while the target is typed, before anything is inserted. */
export function targetWarning(target: string): string | null {
  return classifyLinkTarget(target.trim()).kind === "absolute"
    ? insertionTexts.absoluteTarget
    : null;
}

export function checkInsertion(kind: InsertionKind, fields: InsertionFields): InsertionCheck {
  const target = classifyLinkTarget(fields.target.trim());
  if (target.kind === "empty") {
    return { ok: false, field: "target", problem: insertionTexts.emptyTarget };
  }
  if (target.kind === "rejected") {
    return { ok: false, field: "target", problem: insertionTexts.rejectedTarget(target.reason) };
  }
  if (kind === "image" && fields.text.trim() === "") {
    return { ok: false, field: "text", problem: insertionTexts.missingDescription };
  }
  return {
    ok: true,
    markdown: insertionMarkdown(kind, fields),
    warning: target.kind === "absolute" ? insertionTexts.absoluteTarget : null,
  };
}

/** Replaces the main selection with the inserted text and puts the caret after it. */
export function insertionChange(state: EditorState, markdown: string): TransactionSpec {
  const { from, to } = state.selection.main;
  return {
    changes: { from, to, insert: markdown },
    selection: { anchor: from + markdown.length },
    scrollIntoView: true,
    userEvent: "input.insert",
  };
}

/**
 * The text the dialog starts with: the main selection when it is one short line. Private
 * writing is never copied into a field.
 */
export function initialText(state: EditorState): string {
  const { from, to } = state.selection.main;
  if (from === to || rangeTouchesPrivate(state, from, to)) return "";
  const selected = state.sliceDoc(from, to);
  return selected.includes("\n") || selected.length > 200 ? "" : selected.trim();
}
