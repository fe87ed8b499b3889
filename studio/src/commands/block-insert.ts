// Blocks the commands insert: code fences, tables, the divider, display math, the TAVO blocks
// and callouts. A new block goes after the caret's line, set off by a blank line before it (not
// at the very start of the document) and after it, so it never runs into the writing around it.

import { EditorSelection, type EditorState, type TransactionSpec } from "@codemirror/state";
import { backtickFenceFor } from "../editor/scan/fence-length";
import { caretLine, selectedLines } from "./line-edits";
import { isBlank } from "./markdown-lines";

const sampleChart = {
  type: "line",
  title: "Chart",
  seriesName: "Series 1",
  labels: ["Jan", "Feb", "Mar", "Apr", "May", "Jun"],
  values: [12, 19, 15, 24, 21, 30],
};

function fencedBlock(info: string, body: string): string {
  const fence = backtickFenceFor(body);
  return `${fence}${info}\n${body}\n${fence}`;
}

const tableHeader = ["Column 1", "Column 2", "Column 3"];

export const blockTemplates = {
  divider: "---",
  math: "$$\nf(x) = \\sin(x)\n$$",
  chart: fencedBlock("tavo-chart", JSON.stringify(sampleChart, null, 2)),
  contents: fencedBlock("tavo-toc", "{}"),
  wisp: fencedBlock("tavo-wisp", "{}"),
  quarry: fencedBlock("tavo-quarry", "{}"),
  table: [
    `| ${tableHeader.join(" | ")} |`,
    `| ${tableHeader.map((cell) => "-".repeat(cell.length)).join(" | ")} |`,
    `| ${tableHeader.map((cell) => " ".repeat(cell.length)).join(" | ")} |`,
  ].join("\n"),
} as const;

export type BlockTemplate = keyof typeof blockTemplates;

/** Where the caret goes inside an inserted template: offsets from the template's start. */
export interface TemplateSelection {
  readonly anchor: number;
  readonly head: number;
}

/**
 * Inserts `template` after the caret's line. Without `select`, the caret lands on the blank line
 * after the block, ready for more writing.
 */
export function insertBlock(
  state: EditorState,
  template: string,
  select?: TemplateSelection,
): TransactionSpec {
  const doc = state.doc;
  const line = caretLine(state);
  const next = line.number < doc.lines ? doc.line(line.number + 1) : null;
  // After the block: an existing blank line is the separator; otherwise one is written.
  const after = next !== null && isBlank(next.text) ? "" : "\n";
  let from: number;
  let to: number;
  let before: string;
  if (isBlank(line.text)) {
    // The caret's own blank line takes the block; a blank line above is kept or written.
    const previous = line.number > 1 ? doc.line(line.number - 1) : null;
    from = line.from;
    to = line.to;
    before = previous !== null && !isBlank(previous.text) ? "\n" : "";
  } else {
    from = to = line.to;
    before = "\n\n";
  }
  const start = from + before.length;
  const selection =
    select === undefined
      ? EditorSelection.cursor(start + template.length + 1)
      : EditorSelection.range(start + select.anchor, start + select.head);
  return { changes: { from, to, insert: before + template + after }, selection };
}

export function insertTemplate(state: EditorState, name: BlockTemplate): TransactionSpec {
  if (name === "table") {
    const first = 2;
    return insertBlock(state, blockTemplates.table, {
      anchor: first,
      head: first + (tableHeader[0]?.length ?? 0),
    });
  }
  return insertBlock(state, blockTemplates[name]);
}

/**
 * A fenced code block: around the selected lines when there is a selection, else a new empty
 * one after the caret's line. The caret goes on the info string either way.
 */
export function insertCodeBlock(state: EditorState): TransactionSpec {
  const main = state.selection.main;
  if (main.empty) {
    const fence = backtickFenceFor("");
    return insertBlock(state, `${fence}\n\n${fence}`, {
      anchor: fence.length,
      head: fence.length,
    });
  }
  const doc = state.doc;
  const first = doc.lineAt(main.from);
  let last = doc.lineAt(main.to);
  if (main.to === last.from && last.number > first.number) last = doc.line(last.number - 1);
  const content = doc.sliceString(first.from, last.to);
  const fence = backtickFenceFor(content);
  const previous = first.number > 1 ? doc.line(first.number - 1) : null;
  const next = last.number < doc.lines ? doc.line(last.number + 1) : null;
  const before = previous !== null && !isBlank(previous.text) ? "\n" : "";
  const after = next === null || !isBlank(next.text) ? "\n" : "";
  const insert = `${before}${fence}\n${content}\n${fence}${after}`;
  const caret = first.from + before.length + fence.length;
  return {
    changes: { from: first.from, to: last.to, insert },
    selection: EditorSelection.cursor(caret),
  };
}

/** How far up a quote is followed to find its first line. */
const quoteLookBehind = 1000;
const quoteLine = /^ {0,3}>/;
const calloutMarker = /^( {0,3}> ?\[!)([^\]\s]+)\]/;

/**
 * A callout of type `token`: inside a callout only its token changes; on an empty line the
 * callout starts there; otherwise the selected lines (or the caret's line) are quoted under it.
 */
export function insertCallout(state: EditorState, token: string): TransactionSpec {
  const doc = state.doc;
  const line = caretLine(state);
  if (quoteLine.test(line.text)) {
    let top = line;
    const stop = Math.max(1, line.number - quoteLookBehind);
    while (top.number > stop && quoteLine.test(doc.line(top.number - 1).text)) {
      top = doc.line(top.number - 1);
    }
    const marker = calloutMarker.exec(top.text);
    if (marker !== null) {
      const from = top.from + (marker[1]?.length ?? 0);
      return { changes: { from, to: from + (marker[2]?.length ?? 0), insert: token } };
    }
    return { changes: { from: top.from, insert: `> [!${token}] \n` } };
  }
  const header = `> [!${token}] `;
  const lines = state.selection.main.empty ? [line] : selectedLines(state);
  const first = lines[0] ?? line;
  const last = lines[lines.length - 1] ?? line;
  const next = last.number < doc.lines ? doc.line(last.number + 1) : null;
  // A line of writing right after a quote would be drawn into it.
  const after = next !== null && !isBlank(next.text) ? "\n" : "";
  if (lines.length === 1 && isBlank(first.text)) {
    return {
      changes: { from: first.from, to: first.to, insert: header + after },
      selection: EditorSelection.cursor(first.from + header.length),
    };
  }
  const quoted = lines.map((each) => (each.text === "" ? ">" : `> ${each.text}`));
  return {
    changes: { from: first.from, to: last.to, insert: [header, ...quoted].join("\n") + after },
    selection: EditorSelection.cursor(first.from + header.length),
  };
}
