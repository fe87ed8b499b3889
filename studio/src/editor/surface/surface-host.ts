// What the program around a document surface offers it. A document tab in the desktop program
// offers everything; a host that lacks a service (a preview, a test) leaves it out, and blocks
// that need it say where they can be opened instead.

import { StateEffect, StateField } from "@codemirror/state";
import type { BlockRenderContext, RenderedBlock } from "./block-kinds";

/** A Vault file made viewable: a temporary object address the caller releases. */
export type MediaResolution =
  | {
      readonly status: "resolved";
      readonly url: string;
      readonly mediaType: string;
      readonly release: () => void;
    }
  /** No Vault is open. */
  | { readonly status: "no-vault" }
  /** The target cannot name a previewable Vault file. */
  | { readonly status: "unsupported" }
  /** The file could not be read. */
  | { readonly status: "failed" }
  /** The file is over the preview limit; it was not read. */
  | { readonly status: "too-large" };

/** What opening a media file in its app came to; a failure carries the text to show. */
export type MediaOpening = { readonly ok: true } | { readonly ok: false; readonly message: string };

export interface SurfaceHost {
  /** Resolves a link target written in the document (relative to the document's folder). */
  readonly resolveMedia?: (target: string) => Promise<MediaResolution>;
  /** Opens the Vault file a link target names in its default app. */
  readonly openMedia?: (target: string) => Promise<MediaOpening>;
  /** Draws a Canvas overview block. */
  readonly renderCanvasOverview?: (source: string) => HTMLElement;
  /** Draws a Wisp block in an editable view; it writes its thread back through the context. */
  readonly renderWisp?: (context: BlockRenderContext) => RenderedBlock | Promise<RenderedBlock>;
  /** Draws a Quarry block in an editable view; it writes itself back through the context. */
  readonly renderQuarry?: (context: BlockRenderContext) => RenderedBlock | Promise<RenderedBlock>;
}

/** The services a block kind may need from its host. */
export type HostCapability = keyof SurfaceHost;

export function hostOffers(host: SurfaceHost, needs: readonly HostCapability[]): boolean {
  return needs.every((capability) => host[capability] !== undefined);
}

export const setSurfaceHost = StateEffect.define<SurfaceHost>();

/** The host of the surface; widgets are drawn again when it changes. */
export const surfaceHostField = StateField.define<SurfaceHost>({
  create: () => ({}),
  update(host, tr) {
    for (const effect of tr.effects) if (effect.is(setSurfaceHost)) host = effect.value;
    return host;
  },
});
