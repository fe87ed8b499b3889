// The shapes shared by the block registry, the surface's host and every block kind: what the
// scan recognises, what a renderer is handed and returns, and what the host may offer. Types and
// the list of kinds only, so any of them can import it without importing each other.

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
