// Measures what one typed character costs in the document editor, in the page itself: the
// transaction (language parse, block scan and widgets included) plus the layout work the editor
// does in the next frame.
// A 100-line document is the baseline a 10,000-line one is compared with, in the same run, so
// the ratio means something on a busy machine.

import { EditorBuffer } from "./editor-buffer";
import { setViewMode, type ViewMode } from "./surface/view-mode";

export interface KeystrokeMeasure {
  readonly lines: number;
  readonly samples: number;
  readonly medianMs: number;
  readonly meanMs: number;
  /** The transaction alone, and the editor's layout pass in the next frame. */
  readonly typedMedianMs: number;
  readonly layoutMedianMs: number;
}

/** What the measured editor shows: its view, and whether its text holds drawn blocks. */
export interface KeystrokeVariant {
  readonly mode?: ViewMode;
  readonly blocks?: boolean;
}

export interface KeystrokeComparison {
  readonly small: KeystrokeMeasure;
  readonly large: KeystrokeMeasure;
  /** large.medianMs / small.medianMs */
  readonly ratio: number;
}

export interface KeystrokeOptions extends KeystrokeVariant {
  readonly smallLines?: number;
  readonly largeLines?: number;
  readonly samples?: number;
}

/** One stretch of the measured document: prose around every kind of block the surface draws. */
function stretch(i: number): string[] {
  return [
    `## Section ${i}`,
    "",
    `Line ${i} of the draft, with **strong** words and \`code\` in between.`,
    `Line ${i + 1} goes on with *emphasis* and a [link](notes/${i}.md) to a note.`,
    "",
    `- a list item with *emphasis* and a [link](notes/${i}.md)`,
    "",
    `> [!note] Callout ${i}`,
    "> A callout body line.",
    "",
    "| Name | Count |",
    "|---|--:|",
    `| row ${i} | ${i} |`,
    "",
    "```js",
    `const value = ${i};`,
    "```",
    "",
    "$$",
    `x^2 + ${i}`,
    "$$",
    "",
    `![Figure ${i}](images/figure-${i}.png)`,
    "",
  ];
}

/** The same stretch with its blocks written as prose, for comparison. */
function plainStretch(i: number): string[] {
  return stretch(i).map((line) =>
    line === "" || line.startsWith("## ") ? line : `Line ${i} of the draft, in plain words.`,
  );
}

/**
 * A Markdown document of `lines` lines that looks like writing: headings, prose and lists, with
 * callouts, tables, code, math and images the surface draws as widgets (or, without blocks, prose
 * in their place).
 */
export function benchDocument(lines: number, blocks = true): string {
  const out: string[] = ["---", "tavo_id: doc_00000000-0000-7000-8000-000000000000", "---", ""];
  while (out.length < lines) out.push(...(blocks ? stretch : plainStretch)(out.length));
  return `${out.slice(0, lines).join("\n")}\n`;
}

/** The prose line nearest the middle of the document, where the measured typing goes. */
export function typingLine(text: string): number {
  const lines = text.split("\n");
  const middle = Math.floor(lines.length / 2);
  for (let offset = 0; offset < lines.length; offset += 1) {
    for (const n of [middle + offset, middle - offset]) {
      if (lines[n]?.startsWith("Line ")) return n + 1;
    }
  }
  return 1;
}

const frame = () =>
  new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now())));

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

export async function measureKeystroke(
  lines: number,
  samples = 120,
  variant: KeystrokeVariant = {},
): Promise<KeystrokeMeasure> {
  const host = document.createElement("div");
  host.style.cssText =
    "position:fixed;left:0;top:0;width:800px;height:600px;overflow:auto;opacity:0;pointer-events:none";
  document.body.append(host);
  const text = benchDocument(lines, variant.blocks ?? true);
  const buffer = new EditorBuffer({ text });
  buffer.attach(host);
  if (variant.mode !== undefined) buffer.dispatch({ effects: setViewMode.of(variant.mode) });
  try {
    const middle = buffer.state.doc.line(typingLine(text));
    buffer.dispatch({ selection: { anchor: middle.to }, scrollIntoView: true });
    const type = () => {
      const at = buffer.state.selection.main.head;
      buffer.dispatch({
        changes: { from: at, insert: "a" },
        selection: { anchor: at + 1 },
        userEvent: "input.type",
      });
    };
    for (let i = 0; i < 10; i += 1) {
      type();
      await frame();
    }
    const costs: number[] = [];
    const typedCosts: number[] = [];
    const layoutCosts: number[] = [];
    for (let i = 0; i < samples; i += 1) {
      // Frame callbacks run in the order they were asked for: the first runs before the
      // editor's own layout pass, the second after it.
      const frameStart = frame();
      const start = performance.now();
      type();
      const typed = performance.now() - start;
      const frameEnd = frame();
      const layout = (await frameEnd) - (await frameStart);
      costs.push(typed + layout);
      typedCosts.push(typed);
      layoutCosts.push(layout);
    }
    return {
      lines,
      samples,
      medianMs: median(costs),
      meanMs: costs.reduce((a, b) => a + b, 0) / costs.length,
      typedMedianMs: median(typedCosts),
      layoutMedianMs: median(layoutCosts),
    };
  } finally {
    buffer.destroy();
    host.remove();
  }
}

export async function measureKeystrokes(
  options: KeystrokeOptions = {},
): Promise<KeystrokeComparison> {
  const samples = options.samples ?? 120;
  const small = await measureKeystroke(options.smallLines ?? 100, samples, options);
  const large = await measureKeystroke(options.largeLines ?? 10000, samples, options);
  return { small, large, ratio: small.medianMs > 0 ? large.medianMs / small.medianMs : Number.NaN };
}
