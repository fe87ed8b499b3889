// One recognised block drawn in place of its source. The widget is equal to another while the
// block's kind and source and the way it is shown are the same, so typing elsewhere never draws
// it again. Everything the widget does to the document goes through the block's live range: the
// range is looked up when the writer acts, and an action on a block whose source changed
// meanwhile does nothing.

import { revealOffset } from "../surface/reveal";
import { EditorView, WidgetType } from "@codemirror/view";
import { blockAt } from "../scan/block-field";
import {
  blockRenderer,
  type BlockRenderContext,
  type RecognisedBlock,
  type RenderedBlock,
} from "../surface/block-kinds";
import { blockKindLabels, blockTexts } from "../surface/messages";
import { hostOffers, type SurfaceHost } from "../surface/surface-host";
import { setViewMode } from "../surface/view-mode";
import { blockFrame, sourceBox, unavailableBox, type BlockAction } from "./block-frame";
import { toggleCollapsed } from "./collapsed-blocks";

export interface WidgetSettings {
  readonly readOnly: boolean;
  readonly collapsed: boolean;
  readonly host: SurfaceHost;
  /** Rises when a block kind registers, so blocks drawn before it draw again. */
  readonly generation: number;
}

/** Writes text to the clipboard; a refused clipboard leaves nothing half done. */
function copyText(text: string): void {
  const clipboard = typeof navigator === "undefined" ? undefined : navigator.clipboard;
  void clipboard?.writeText(text).catch(() => undefined);
}

/** What the header's copy button copies: a fenced block's body, any other block's source. */
export function blockContent(block: RecognisedBlock): string {
  const lines = block.source.split("\n");
  const fenced = /^\s{0,3}(`{3,}|~{3,})/.test(lines[0] ?? "");
  return fenced && lines.length >= 2 ? lines.slice(1, -1).join("\n") : block.source;
}

function titleOf(block: RecognisedBlock): string {
  try {
    return blockRenderer(block.kind)?.title(block) ?? blockKindLabels[block.kind];
  } catch {
    return blockKindLabels[block.kind];
  }
}

/** Centres `offset` in the view with the caret there. */
function revealInView(view: EditorView, offset: number): void {
  view.dispatch(revealOffset(offset, view.state.doc.length));
  view.focus();
}

const cleanups = new WeakMap<HTMLElement, () => void>();
/** What each frame's body shows, for the renderers that can take a new source in place. */
const shownBlocks = new WeakMap<HTMLElement, RenderedBlock>();
/** The widget a frame stands for now: a frame kept by an in-place update outlives its widget. */
const frameWidgets = new WeakMap<HTMLElement, BlockWidget>();

export class BlockWidget extends WidgetType {
  constructor(
    readonly block: RecognisedBlock,
    readonly settings: WidgetSettings,
  ) {
    super();
  }

  override eq(other: WidgetType): boolean {
    if (!(other instanceof BlockWidget)) return false;
    const a = this.settings;
    const b = other.settings;
    return (
      other.block.kind === this.block.kind &&
      other.block.source === this.block.source &&
      other.block.info === this.block.info &&
      a.readOnly === b.readOnly &&
      a.collapsed === b.collapsed &&
      a.host === b.host &&
      a.generation === b.generation
    );
  }

  override get estimatedHeight(): number {
    if (this.settings.collapsed) return 36;
    return 36 + 22 * (this.block.source.split("\n").length + 1);
  }

  override ignoreEvent(): boolean {
    return true;
  }

  /** The block as the document holds it now, if it is still the block this widget drew. */
  private live(view: EditorView, dom: HTMLElement): RecognisedBlock | null {
    let pos: number;
    try {
      pos = view.posAtDOM(dom);
    } catch {
      return null;
    }
    const block = blockAt(view.state, pos);
    return block !== null && block.from === pos && block.source === this.block.source
      ? block
      : null;
  }

  private act(view: EditorView, dom: HTMLElement, action: BlockAction): void {
    if (action === "copy") return copyText(blockContent(this.block));
    if (action === "copy-markdown") return copyText(this.block.source);
    const block = this.live(view, dom);
    if (block === null) return;
    if (action === "toggle") {
      view.dispatch({ effects: toggleCollapsed.of(block.from) });
    } else if (action === "edit-source") {
      view.dispatch({ effects: setViewMode.of("source") });
      revealInView(view, block.from);
    } else if (!this.settings.readOnly) {
      view.dispatch({
        changes: { from: block.from, to: block.to, insert: "" },
        userEvent: "delete.block",
      });
    }
  }

  private replace(view: EditorView, dom: HTMLElement, text: string): void {
    const block = this.live(view, dom);
    if (block === null || this.settings.readOnly || text === block.source) return;
    view.dispatch({
      changes: { from: block.from, to: block.to, insert: text },
      userEvent: "input.block",
    });
  }

  private context(view: EditorView, dom: HTMLElement): BlockRenderContext {
    // Edits go through whichever widget the frame stands for when the writer acts.
    const current = () => frameWidgets.get(dom) ?? this;
    return {
      block: this.block,
      readOnly: this.settings.readOnly,
      host: this.settings.host,
      documentText: () => view.state.doc.toString(),
      replaceSource: (text) => current().replace(view, dom, text),
      revealOffset: (offset) => revealInView(view, offset),
    };
  }

  /**
   * Keeps the frame of a block whose source changed when its renderer shows the new source in
   * place (the writer is editing inside it); anything else about the block draws it anew.
   */
  override updateDOM(dom: HTMLElement, view: EditorView, from?: WidgetType): boolean {
    if (!(from instanceof BlockWidget) || frameWidgets.get(dom) !== from) return false;
    const a = from.settings;
    const b = this.settings;
    const same =
      from.block.kind === this.block.kind &&
      from.block.info === this.block.info &&
      a.readOnly === b.readOnly &&
      a.collapsed === b.collapsed &&
      a.host === b.host &&
      a.generation === b.generation;
    const shown = shownBlocks.get(dom);
    if (!same || shown?.update === undefined) return false;
    let kept: boolean;
    try {
      kept = shown.update(this.context(view, dom));
    } catch {
      kept = false;
    }
    if (!kept) return false;
    frameWidgets.set(dom, this);
    const title = dom.querySelector(".block-frame__title");
    if (title !== null) title.textContent = titleOf(this.block);
    return true;
  }

  override toDOM(view: EditorView): HTMLElement {
    // Anything thrown here would stop the editor in the middle of an update: a widget that
    // cannot even draw its frame shows its source instead.
    try {
      return this.drawFrame(view);
    } catch {
      const box = sourceBox(this.block.source);
      box.dataset.fallback = "true";
      return box;
    }
  }

  private drawFrame(view: EditorView): HTMLElement {
    const title = titleOf(this.block);
    let dom: HTMLElement | null = null;
    const frame = blockFrame({
      title,
      kind: this.block.kind,
      collapsed: this.settings.collapsed,
      readOnly: this.settings.readOnly,
      onAction: (action) => {
        if (dom !== null) (frameWidgets.get(dom) ?? this).act(view, dom, action);
      },
    });
    dom = frame.dom;
    frameWidgets.set(dom, this);
    if (!this.settings.collapsed) this.drawBody(view, frame.dom, frame.body, title);
    return frame.dom;
  }

  private drawBody(view: EditorView, dom: HTMLElement, body: HTMLElement, title: string): void {
    const renderer = blockRenderer(this.block.kind);
    const fallBack = () => {
      dom.dataset.fallback = "true";
      body.replaceChildren(sourceBox(this.block.source));
    };
    if (renderer === undefined) return fallBack();
    if (renderer.requires !== undefined && !hostOffers(this.settings.host, renderer.requires)) {
      body.replaceChildren(unavailableBox(title));
      return;
    }
    let result: RenderedBlock | Promise<RenderedBlock>;
    try {
      result = renderer.render(this.context(view, dom));
    } catch {
      return fallBack();
    }
    const show = (rendered: RenderedBlock) => {
      body.replaceChildren(rendered.dom);
      shownBlocks.set(dom, rendered);
      if (rendered.destroy !== undefined) cleanups.set(dom, rendered.destroy);
    };
    if (!(result instanceof Promise)) return show(result);
    let gone = false;
    cleanups.set(dom, () => {
      gone = true;
    });
    body.setAttribute("aria-busy", "true");
    body.textContent = blockTexts.rendering;
    result.then(
      (rendered) => {
        body.removeAttribute("aria-busy");
        if (gone) rendered.destroy?.();
        else show(rendered);
      },
      () => {
        body.removeAttribute("aria-busy");
        if (!gone) fallBack();
      },
    );
  }

  override destroy(dom: HTMLElement): void {
    const cleanup = cleanups.get(dom);
    cleanups.delete(dom);
    try {
      cleanup?.();
    } catch {
      // A block that fails to clean up must not stop the editor from removing it.
    }
  }
}
