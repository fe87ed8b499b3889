// Where a conversation is kept. The Wisp tab keeps its threads in the open Vault; a Wisp block
// keeps its one thread inside the block's own JSON; the right panel keeps none.

import type { WispThread } from "./thread-format";

export interface ThreadStore {
  /** "vault": threads in the Vault's thread folder; "block": the thread inside a document block. */
  readonly kind: "vault" | "block";
  /** Two stores with the same place keep their threads in the same place (e.g. one Vault). */
  readonly place?: string;
  write(thread: WispThread): Promise<void>;
  /** Valid threads only, newest `updatedAt` first. */
  list(): Promise<readonly WispThread[]>;
  delete(threadId: string): Promise<void>;
}

/** True when a thread kept in `a` may go on being written through `b`. */
export function samePlace(a: ThreadStore | null, b: ThreadStore | null): boolean {
  if (a === null || b === null) return a === b;
  return a === b || (a.place !== undefined && a.place === b.place);
}
