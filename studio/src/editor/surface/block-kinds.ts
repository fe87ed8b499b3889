// What the block scan recognises and how a kind of block is drawn. The surface owns the scan
// and the widget frame (header, collapse, options, fallback); each kind registers a renderer
// here from its own folder under src/blocks/, so the surface never imports a block kind.

import type {
  BlockKind,
  BlockRenderContext,
  HostCapability,
  RecognisedBlock,
  RenderedBlock,
} from "./block-contracts";

export { blockKinds } from "./block-contracts";
export type {
  BlockKind,
  BlockRenderContext,
  RecognisedBlock,
  RenderedBlock,
} from "./block-contracts";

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
