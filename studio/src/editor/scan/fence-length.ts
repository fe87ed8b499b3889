// How long a code fence must be to hold a body: three marks, or one more than the longest run
// of three or more of the same mark inside, so nothing in the body can close the block early.

export type FenceCharacter = "`" | "~";

/** The longest run of `character` of three or more in `text`, or 0 when there is none. */
export function longestFenceRun(text: string, character: FenceCharacter): number {
  const runs = text.match(character === "`" ? /`{3,}/g : /~{3,}/g) ?? [];
  return runs.reduce((longest, run) => Math.max(longest, run.length), 0);
}

/** How long a fence around `body` must be: kept, or one more than its longest run, at least 3. */
export function fenceLengthFor(body: string, character: FenceCharacter, kept = 3): number {
  const run = longestFenceRun(body, character);
  return Math.max(3, kept, run === 0 ? 0 : run + 1);
}

/** The backtick fence a new block around `body` is written with. */
export function backtickFenceFor(body: string): string {
  return "`".repeat(fenceLengthFor(body, "`"));
}
