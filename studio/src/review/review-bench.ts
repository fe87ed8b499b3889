// Measures, in the page itself, what opening a review of two versions of a long document costs
// against opening that document in its tab: the editor built, shown and laid out in the next
// frame, versus the changes computed, both sides shown in the merge view and laid out.
// Both are measured in the same page in the same run, alternately, so their ratio means
// something on a busy machine.

import { EditorBuffer } from "../editor/editor-buffer";
import { benchDocument } from "../editor/keystroke-bench";
import {
  diffLines,
  mergeLines,
  openDisplayChanges,
  splitSourceLines,
  type ChunkChoice,
} from "./line-merge";
import { createMergeDisplay } from "./merge-display";
import { reviewTexts } from "./messages";

export interface ReviewOpenOptions {
  readonly lines?: number;
  readonly changes?: number;
  readonly samples?: number;
}

export interface ReviewOpenMeasure {
  readonly lines: number;
  readonly changes: number;
  readonly samples: number;
  readonly openMedianMs: number;
  readonly reviewMedianMs: number;
  /** reviewMedianMs / openMedianMs */
  readonly ratio: number;
}

const frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

/** The same document with `changes` lines, spread evenly, rewritten. */
function otherVersion(text: string, changes: number): string {
  const lines = text.split("\n");
  const step = Math.floor(lines.length / changes);
  for (let i = 0; i < changes; i += 1) {
    const at = i * step + Math.floor(step / 2);
    lines[at] = `Line ${at} was rewritten outside while the writer was away.`;
  }
  return lines.join("\n");
}

function makeHost(): HTMLElement {
  const host = document.createElement("div");
  host.style.cssText =
    "position:fixed;left:0;top:0;width:1000px;height:700px;overflow:hidden;display:flex;opacity:0;pointer-events:none";
  document.body.append(host);
  return host;
}

async function timeOpen(text: string): Promise<number> {
  const host = makeHost();
  const start = performance.now();
  const buffer = new EditorBuffer({ text });
  buffer.attach(host);
  await frame();
  const elapsed = performance.now() - start;
  buffer.destroy();
  host.remove();
  return elapsed;
}

async function timeReview(mine: string, theirs: string): Promise<number> {
  const host = makeHost();
  host.style.overflow = "auto";
  const start = performance.now();
  const mineLines = splitSourceLines(mine);
  const theirLines = splitSourceLines(theirs);
  const chunks = diffLines(mineLines, theirLines);
  const choices = chunks.map((): ChunkChoice => "mine");
  const merged = mergeLines(mineLines, theirLines, chunks, choices);
  const merge = createMergeDisplay({
    host,
    mine: merged.lines,
    theirs: theirLines,
    mineLabel: reviewTexts.mineLabel,
    diskLabel: reviewTexts.diskLabel,
    changes: openDisplayChanges(merged, theirLines, chunks, choices),
  });
  await frame();
  const elapsed = performance.now() - start;
  merge.destroy();
  host.remove();
  return elapsed;
}

export async function measureReviewOpen(
  options: ReviewOpenOptions = {},
): Promise<ReviewOpenMeasure> {
  const lines = options.lines ?? 10000;
  const changes = options.changes ?? 100;
  const samples = options.samples ?? 9;
  const mine = benchDocument(lines);
  const theirs = otherVersion(mine, changes);
  const counted = diffLines(splitSourceLines(mine), splitSourceLines(theirs)).length;
  // One untimed round first: code and styles load and compile before anything is measured.
  await timeOpen(mine);
  await timeReview(mine, theirs);
  const open: number[] = [];
  const review: number[] = [];
  for (let i = 0; i < samples; i += 1) {
    open.push(await timeOpen(mine));
    review.push(await timeReview(mine, theirs));
  }
  const openMedianMs = median(open);
  const reviewMedianMs = median(review);
  return {
    lines,
    changes: counted,
    samples,
    openMedianMs,
    reviewMedianMs,
    ratio: reviewMedianMs / openMedianMs,
  };
}
