// The page view: the text laid out on A4 pages, scaled to fit the container. Breaks are measured
// a moment after the layout settles (never on the keystroke itself) by walking the rendered
// blocks; the break widgets' own heights are left out, so drawing them changes nothing on the
// next measure. A document too long, or holding a block taller than a page, pauses the breaks
// and says so.

import { StateEffect, StateField, type EditorState, type Extension } from "@codemirror/state";
import {
  Decoration,
  EditorView,
  ViewPlugin,
  WidgetType,
  showPanel,
  type BlockInfo,
  type DecorationSet,
  type Panel,
  type ViewUpdate,
} from "@codemirror/view";
import { viewTexts } from "../surface/messages";
import { viewModeField } from "../surface/view-mode";
import {
  layoutPages,
  pageBreakHeight,
  pageLineLimit,
  pageMargin,
  pageScale,
  pageWidth,
  sameLayout,
  type LaidBlock,
  type PageLayout,
} from "./page-layout";
import "./views.css";

/** How long the layout must stay still before breaks are measured again. */
const measureDelayMs = 150;

class PageBreakWidget extends WidgetType {
  constructor(readonly remainder: number) {
    super();
  }

  override eq(other: WidgetType): boolean {
    return other instanceof PageBreakWidget && Math.abs(other.remainder - this.remainder) < 1;
  }

  override get estimatedHeight(): number {
    return pageBreakHeight(this.remainder);
  }

  override toDOM(): HTMLElement {
    const dom = document.createElement("div");
    dom.className = "page-break";
    dom.setAttribute("role", "separator");
    dom.setAttribute("aria-label", viewTexts.pageBreak);
    dom.style.height = `${pageBreakHeight(this.remainder)}px`;
    // The rest of this page and its bottom margin, then the gap; the next page's margin follows.
    const gap = document.createElement("div");
    gap.className = "page-break__gap";
    gap.style.top = `${pageMargin + this.remainder}px`;
    dom.append(gap);
    return dom;
  }

  override ignoreEvent(): boolean {
    return true;
  }
}

interface PageMeasure {
  readonly layout: PageLayout;
  readonly scale: number;
  /** The editor's unscaled height, to take back the space scaling leaves below it. */
  readonly height: number;
}

interface PageState {
  readonly layout: PageLayout | null;
  readonly scale: number;
  readonly height: number;
  readonly decorations: DecorationSet;
}

const setPageLayout = StateEffect.define<PageMeasure>();

function breakDecorations(layout: PageLayout): DecorationSet {
  if (layout.status === "paused") return Decoration.none;
  return Decoration.set(
    layout.breaks.map((brk) =>
      Decoration.widget({
        widget: new PageBreakWidget(brk.remainder),
        block: true,
        side: -1,
      }).range(brk.pos),
    ),
  );
}

const idle: PageState = { layout: null, scale: 1, height: 0, decorations: Decoration.none };

export const pageField = StateField.define<PageState>({
  create: () => idle,
  update(value, tr) {
    if (tr.state.field(viewModeField) !== "page") return idle;
    let next: PageState = tr.docChanged
      ? { ...value, decorations: value.decorations.map(tr.changes) }
      : value;
    for (const effect of tr.effects) {
      if (!effect.is(setPageLayout)) continue;
      const { layout, scale, height } = effect.value;
      next = sameLayout(next.layout, layout)
        ? { ...next, layout, scale, height }
        : { layout, scale, height, decorations: breakDecorations(layout) };
    }
    return next;
  },
  provide: (field) => [
    EditorView.decorations.from(field, (value) => value.decorations),
    showPanel.from(field, (value) => (value.layout?.status === "paused" ? pausePanel : null)),
  ],
});

function pausePanel(view: EditorView): Panel {
  const dom = document.createElement("div");
  dom.className = "surface-status";
  dom.setAttribute("role", "status");
  const show = (state: EditorState) => {
    const layout = state.field(pageField).layout;
    dom.textContent =
      layout?.status === "paused" && layout.reason === "tall"
        ? viewTexts.pageBreaksPausedTall
        : viewTexts.pageBreaksPausedLong;
  };
  show(view.state);
  return { dom, top: true, update: (update) => show(update.state) };
}

/** The height of a rendered line block without the page breaks drawn inside it. */
function contentHeight(block: BlockInfo): number {
  const type = block.type;
  if (!Array.isArray(type)) return block.widget instanceof PageBreakWidget ? 0 : block.height;
  let height = 0;
  for (const part of type as readonly BlockInfo[]) {
    if (!(part.widget instanceof PageBreakWidget)) height += part.height;
  }
  return height;
}

function measureLayout(view: EditorView): PageLayout {
  const doc = view.state.doc;
  if (doc.lines > pageLineLimit) return layoutPages([], doc.lines);
  const blocks: LaidBlock[] = [];
  for (let pos = 0; ;) {
    const block = view.lineBlockAt(pos);
    blocks.push({ pos: block.from, height: contentHeight(block) });
    if (block.to >= doc.length) break;
    pos = block.to + 1;
  }
  return layoutPages(blocks, doc.lines);
}

/** Measures the pages a moment after the text or its layout last changed. */
const pageMeasurer = ViewPlugin.fromClass(
  class {
    private timer: ReturnType<typeof setTimeout> | null = null;
    private readonly resize: ResizeObserver | null;
    private live = true;

    constructor(private readonly view: EditorView) {
      this.resize =
        typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => this.schedule());
      const container = view.dom.parentElement;
      if (container !== null) this.resize?.observe(container);
      if (view.state.field(viewModeField) === "page") this.schedule();
    }

    update(update: ViewUpdate) {
      if (update.state.field(viewModeField) !== "page") return;
      const entered = update.startState.field(viewModeField) !== "page";
      if (entered || update.docChanged || update.heightChanged || update.geometryChanged)
        this.schedule();
    }

    schedule() {
      if (this.view.state.field(viewModeField) !== "page") return;
      if (this.timer !== null) clearTimeout(this.timer);
      this.timer = setTimeout(() => {
        this.timer = null;
        this.view.requestMeasure({
          read: (view): PageMeasure => {
            const container = view.dom.parentElement;
            const scale = pageScale(container?.clientWidth ?? pageWidth);
            return { layout: measureLayout(view), scale, height: view.dom.offsetHeight };
          },
          write: (measured, view) => {
            const current = view.state.field(pageField);
            if (
              sameLayout(current.layout, measured.layout) &&
              current.scale === measured.scale &&
              Math.abs(current.height - measured.height) < 1
            )
              return;
            // A transaction cannot start inside the editor's measure cycle.
            queueMicrotask(() => {
              if (this.live && view.state.field(viewModeField) === "page")
                view.dispatch({ effects: setPageLayout.of(measured) });
            });
          },
        });
      }, measureDelayMs);
    }

    destroy() {
      this.live = false;
      if (this.timer !== null) clearTimeout(this.timer);
      this.resize?.disconnect();
    }
  },
);

/**
 * The page's scale, as styles on the editor. Scaling leaves the editor's layout box at full
 * size, so negative margins take back the space the smaller page no longer fills.
 */
const pageStyles = [
  EditorView.editorAttributes.compute(
    [pageField, viewModeField],
    (state): Record<string, string> => {
      if (state.field(viewModeField) !== "page") return {};
      const { scale, height } = state.field(pageField);
      if (scale >= 1) return {};
      const spareWidth = pageWidth * (1 - scale);
      const spareHeight = height * (1 - scale);
      return {
        style:
          `transform: scale(${scale}); transform-origin: top left; margin-left: 16px; ` +
          `margin-right: -${spareWidth}px; margin-bottom: -${spareHeight}px`,
      };
    },
  ),
  EditorView.contentAttributes.compute([pageField], (state): Record<string, string> => {
    const layout = state.field(pageField).layout;
    return layout?.status === "laid" ? { style: `min-height: ${layout.height}px` } : {};
  }),
];

export function pageView(): Extension {
  return [pageField, pageMeasurer, pageStyles];
}
