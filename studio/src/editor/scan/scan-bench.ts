// Measures the block scan of the longest document that is scanned (250,000 characters) against a
// plain CommonMark parse of the same text, in the same page and run, as a ratio. The scan parses
// with the editor's grammar (GFM) and then reads every top-level node; both parses are handed
// the text line by line, as the editor hands over its document.

import { parser } from "@lezer/markdown";
import { benchDocument } from "../keystroke-bench";
import { lineInput, scanLengthLimit, scanText } from "./block-scan";

export interface ScanComparison {
  readonly characters: number;
  readonly blocks: number;
  readonly samples: number;
  readonly parseMs: number;
  readonly scanMs: number;
  /** scanMs / parseMs */
  readonly ratio: number;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

/** The measured document: the keystroke document's writing, cut to the scan limit. */
export function scanBenchText(): string {
  const text = benchDocument(16000);
  const cut = text.lastIndexOf("\n", scanLengthLimit - 1);
  return text.slice(0, cut + 1);
}

export function measureBlockScan(options: { samples?: number } = {}): ScanComparison {
  const samples = options.samples ?? 15;
  const text = scanBenchText();
  let blocks = 0;
  const parse: number[] = [];
  const scan: number[] = [];
  // Alternate the two so a busy moment on the machine weighs on both alike.
  for (let i = 0; i < samples + 2; i += 1) {
    let start = performance.now();
    parser.parse(lineInput(text));
    const parseMs = performance.now() - start;
    start = performance.now();
    blocks = scanText(text).length;
    const scanMs = performance.now() - start;
    // The first rounds warm the engine up.
    if (i < 2) continue;
    parse.push(parseMs);
    scan.push(scanMs);
  }
  const parseMs = median(parse);
  const scanMs = median(scan);
  return { characters: text.length, blocks, samples, parseMs, scanMs, ratio: scanMs / parseMs };
}
