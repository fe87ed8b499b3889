// Measures what one typed character costs in the document editor, in the page itself: the
// transaction (language parse included) plus the layout work the editor does in the next frame.
// A 100-line document is the baseline a 10,000-line one is compared with, in the same run, so
// the ratio means something on a busy machine.

import { EditorBuffer } from "./editor-buffer";

export interface KeystrokeMeasure {
  readonly lines: number;
  readonly samples: number;
  readonly medianMs: number;
  readonly meanMs: number;
}

export interface KeystrokeComparison {
  readonly small: KeystrokeMeasure;
  readonly large: KeystrokeMeasure;
  /** large.medianMs / small.medianMs */
  readonly ratio: number;
}

export interface KeystrokeOptions {
  readonly smallLines?: number;
  readonly largeLines?: number;
  readonly samples?: number;
}

/** A Markdown document of `lines` lines that looks like writing: headings, prose, lists. */
export function benchDocument(lines: number): string {
  const out: string[] = ["---", "tavo_id: doc_00000000-0000-7000-8000-000000000000", "---"];
  for (let i = out.length; i < lines; i += 1) {
    const n = i % 12;
    if (n === 0) out.push(`## Section ${i}`);
    else if (n === 1 || n === 7) out.push("");
    else if (n === 5) out.push(`- a list item with *emphasis* and a [link](notes/${i}.md)`);
    else out.push(`Line ${i} of the draft, with **strong** words and \`code\` in between.`);
  }
  return `${out.join("\n")}\n`;
}

const frame = () =>
  new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now())));

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

export async function measureKeystroke(lines: number, samples = 120): Promise<KeystrokeMeasure> {
  const host = document.createElement("div");
  host.style.cssText =
    "position:fixed;left:0;top:0;width:800px;height:600px;overflow:auto;opacity:0;pointer-events:none";
  document.body.append(host);
  const buffer = new EditorBuffer({ text: benchDocument(lines) });
  buffer.attach(host);
  try {
    const middle = buffer.state.doc.line(Math.max(1, Math.floor(lines / 2)));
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
    }
    return {
      lines,
      samples,
      medianMs: median(costs),
      meanMs: costs.reduce((a, b) => a + b, 0) / costs.length,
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
  const small = await measureKeystroke(options.smallLines ?? 100, samples);
  const large = await measureKeystroke(options.largeLines ?? 10000, samples);
  return { small, large, ratio: small.medianMs > 0 ? large.medianMs / small.medianMs : Number.NaN };
}
