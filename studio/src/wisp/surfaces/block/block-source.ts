// A `tavo-wisp` block's source: the fence lines around a JSON object. The block's thread is read
// from that object and written back into it, the fences and every other field kept.

import { readBlockThread, writeBlockThread } from "../../threads/block-thread";
import type { WispThread } from "../../threads/thread-format";

interface Fenced {
  readonly open: string;
  readonly body: string;
  readonly close: string;
}

function fenced(source: string): Fenced | null {
  const lines = source.split("\n");
  if (lines.length < 2) return null;
  return {
    open: lines[0]!,
    body: lines.slice(1, -1).join("\n"),
    close: lines[lines.length - 1]!,
  };
}

/** The thread the block holds, or null when it holds none that reads as valid. */
export function blockSourceThread(source: string): WispThread | null {
  const parts = fenced(source);
  return parts === null ? null : readBlockThread(parts.body);
}

/**
 * The block's source with `thread` in its JSON. Two-space JSON never puts a line of only fence
 * characters in the body, so the block cannot be closed early by what a writer asked.
 */
export function blockSourceWithThread(source: string, thread: WispThread): string | null {
  const parts = fenced(source);
  if (parts === null) return null;
  return `${parts.open}\n${writeBlockThread(parts.body, thread)}\n${parts.close}`;
}
