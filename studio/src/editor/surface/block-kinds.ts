// What the block scan recognises and how a kind of block is drawn. The surface owns the scan
// and the widget frame (header, collapse, options, fallback); each kind registers a renderer
// here from its own folder under src/blocks/, so the surface never imports a block kind.

import type { HostCapability, SurfaceHost } from "./surface-host";

export const blockKinds = [
  "math",
  "chart",
  "toc",
  "wisp",
  "quarry",
  "canvas",
  "code",
  "table",
  "callout",
  "media",
] as const;
export type BlockKind = (typeof blockKinds)[number];

/** One recognised block: its kind and exact source range in the document. */
export interface RecognisedBlock {
  readonly kind: BlockKind;
  readonly from: number;
  readonly to: number;
  /** The exact source text of [from, to). */
  readonly source: string;
  /** The fence's info string for fenced blocks (e.g. "tavo-chart", "js"), else "". */
  readonly info: string;
}

/** What a renderer is handed when it draws one block. */
export interface BlockRenderContext {
  readonly block: RecognisedBlock;
  /** True in reading view and while edits are suspended. */
  readonly readOnly: boolean;
  /** The whole document text (read lazily; the toc block lists its headings). */
  readonly documentText: () => string;
  /** Replaces exactly this block's source range, as one transaction (one undo step). */
  readonly replaceSource: (text: string) => void;
  /** Moves the caret to a document offset and scrolls it to the centre. */
  readonly revealOffset: (offset: number) => void;
  /** What the program around the surface offers (media, boards, assistants); absent in previews. */
  readonly host?: SurfaceHost;
}

/** A drawn block. `destroy` is called when the widget leaves the document. */
export interface RenderedBlock {
  readonly dom: HTMLElement;
  readonly destroy?: () => void;
  /**
   * Offered the block's new source after the document changed it. Returning true keeps this DOM
   * (the renderer has shown the new source itself), so an edit made inside the widget does not
   * draw it anew and take the writer's focus and caret away; false draws the block again.
   */
  readonly update?: (context: BlockRenderContext) => boolean;
}

export interface BlockRenderer {
  readonly kind: BlockKind;
  /** The header's title for this block (e.g. "Table of Contents"). */
  readonly title: (block: RecognisedBlock) => string;
  /** Draws the block; throwing (or a rejected promise) makes the surface show the source. */
  readonly render: (context: BlockRenderContext) => RenderedBlock | Promise<RenderedBlock>;
  /**
   * Services the host must offer for this kind to be drawn; where one is missing the block shows
   * its title and where it can be opened instead.
   */
  readonly requires?: readonly HostCapability[];
}

const renderers = new Map<BlockKind, BlockRenderer>();
const registrationListeners = new Set<() => void>();
let registrations = 0;

/** Called once by each block folder; a later registration for a kind replaces the earlier. */
export function registerBlockRenderer(renderer: BlockRenderer): void {
  renderers.set(renderer.kind, renderer);
  registrations += 1;
  for (const listener of registrationListeners) listener();
}

/** Counts registrations, so a surface drawn before a kind registered can tell it must redraw. */
export function blockRendererGeneration(): number {
  return registrations;
}

/** Called after every registration; returns the unsubscribe function. */
export function onBlockRendererRegistered(listener: () => void): () => void {
  registrationListeners.add(listener);
  return () => registrationListeners.delete(listener);
}

/** Kinds without a renderer are drawn as their source in the plain fallback box. */
export function blockRenderer(kind: BlockKind): BlockRenderer | undefined {
  return renderers.get(kind);
}
