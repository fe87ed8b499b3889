// The thread store of one Wisp block: its one thread lives in the block's own JSON, so writing it
// is an edit of the document (saved like any other) made through the block's source range.

import type { BlockRenderContext } from "../../../editor/surface/block-kinds";
import type { WispThread } from "../../threads/thread-format";
import type { ThreadStore } from "../../threads/thread-store";
import { blockSourceThread, blockSourceWithThread } from "./block-source";

export class BlockThreadStore implements ThreadStore {
  readonly kind = "block";
  private source: string;
  /** The source this store last wrote, until the document shows it. */
  private written: string | null = null;

  constructor(private context: BlockRenderContext) {
    this.source = context.block.source;
  }

  /**
   * The document now holds `context`'s source for the block. True when that is what this store
   * wrote (the conversation on screen is the block's), false when it changed some other way.
   */
  adopt(context: BlockRenderContext): boolean {
    if (context.block.source !== this.written) return false;
    this.context = context;
    this.source = context.block.source;
    this.written = null;
    return true;
  }

  async write(thread: WispThread): Promise<void> {
    const next = blockSourceWithThread(this.source, thread);
    if (next === null) throw new Error("The Wisp block has no fences to write between.");
    if (next === this.source) return;
    this.written = next;
    this.context.replaceSource(next);
    // A read-only document, or a block changed meanwhile, refuses the edit.
    if (this.source !== next && !this.context.documentText().includes(next)) {
      this.written = null;
      throw new Error("The Wisp block could not be written.");
    }
    this.source = next;
  }

  async list(): Promise<readonly WispThread[]> {
    const thread = blockSourceThread(this.source);
    return thread === null ? [] : [thread];
  }

  async delete(): Promise<void> {
    // A block keeps its one thread for as long as the block exists.
  }
}
