// A Wisp block keeps its conversation in the `thread` field of the block's own JSON. Reading
// validates the thread like any other; writing keeps every other field of the block.

import { readThread, storedThread, type WispThread } from "./thread-format";

function parseObject(text: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === "object" && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : null;
  } catch {
    return null;
  }
}

/** The block's valid thread, or null. */
export function readBlockThread(blockJson: string): WispThread | null {
  const block = parseObject(blockJson);
  return block === null ? null : readThread(block["thread"]);
}

/** The block's JSON with `thread` replaced, written with two-space indentation. */
export function writeBlockThread(blockJson: string, thread: WispThread): string {
  const block = parseObject(blockJson) ?? {};
  return JSON.stringify({ ...block, thread: storedThread(thread) }, null, 2);
}
