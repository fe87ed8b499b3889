// The one PDF page view behind every preview (file tabs, board cards, media blocks): "Loading
// PDF…" while the document opens, each page drawn at the width of its place when it comes near
// the screen and drawn again shortly after that width changes, and a failure said in place —
// for the whole document, or for the one page that could not be drawn.

import { loadPdfDocument, renderPdfPage, type PdfDocument } from "./pdf-document";
import { pdfTexts } from "./messages";

/** How long after the last resize the pages are drawn again at the new width. */
export const redrawDelayMs = 120;
/** Pages this far beyond the edges of the screen are drawn ahead of being scrolled to. */
const drawAhead = "800px 0px";

export interface PdfPagesOptions {
  /** "first" draws only the first page; every page otherwise. */
  readonly pages?: "all" | "first";
  /** The name a page's drawing is announced with. */
  readonly pageLabel?: (page: number, count: number) => string;
  /** Room kept free beside the pages, in CSS pixels. */
  readonly padding?: number;
  /** The widest a page is drawn, in CSS pixels. */
  readonly maxWidth?: number;
  /** The class names' stem: "<stem>__page", "<stem>__status", "<stem>__failure". */
  readonly classStem?: string;
  /** A class for each page's canvas. */
  readonly canvasClass?: string;
  /** Timers, replaceable so the redraw delay can be driven by a test's clock. */
  readonly setTimer?: (run: () => void, ms: number) => unknown;
  readonly clearTimer?: (timer: unknown) => void;
}

function line(className: string, text: string, role?: string): HTMLParagraphElement {
  const p = document.createElement("p");
  p.className = className;
  p.textContent = text;
  if (role !== undefined) p.setAttribute("role", role);
  return p;
}

interface PageView {
  readonly number: number;
  readonly box: HTMLDivElement;
  readonly canvas: HTMLCanvasElement;
  near: boolean;
  drawnWidth: number;
  abort: AbortController | null;
}

/**
 * Draws the PDF in `bytes` into `host` (its children are replaced) and keeps it drawn until the
 * answer is called, which stops every drawing and releases the document.
 */
export function mountPdfPages(
  host: HTMLElement,
  bytes: Uint8Array | Promise<Uint8Array | null>,
  options: PdfPagesOptions = {},
): () => void {
  const setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
  const clearTimer =
    options.clearTimer ?? ((timer) => clearTimeout(timer as ReturnType<typeof setTimeout>));
  const label = options.pageLabel ?? pdfTexts.pageLabel;
  const stem = options.classStem ?? "pdf-pages";
  let live = true;
  let opened: PdfDocument | null = null;
  let resizeTimer: unknown = null;
  const observers: { disconnect(): void }[] = [];
  const views: PageView[] = [];
  host.dataset.phase = "loading";
  host.setAttribute("aria-busy", "true");
  host.replaceChildren(line(`${stem}__status`, pdfTexts.loading, "status"));

  const widthNow = () => {
    const room = host.clientWidth - (options.padding ?? 0);
    return Math.min(options.maxWidth ?? Infinity, room > 0 ? room : (options.maxWidth ?? 0));
  };

  const draw = (view: PageView, width: number) => {
    if (!live || opened === null || !view.near || width <= 0) return;
    view.abort?.abort();
    const abort = new AbortController();
    view.abort = abort;
    void renderPdfPage(opened, view.number, view.canvas, { width, signal: abort.signal }).then(
      (result) => {
        if (abort.signal.aborted || !live) return;
        view.box.querySelector(`.${stem}__failure`)?.remove();
        view.canvas.hidden = !result.ok;
        view.box.dataset.drawn = String(result.ok);
        // The canvas joins the page only once drawn, so nothing half-drawn is ever shown.
        if (result.ok && view.canvas.parentNode !== view.box) view.box.append(view.canvas);
        if (result.ok) view.drawnWidth = width;
        else view.box.append(line(`${stem}__failure`, pdfTexts.pageFailed(view.number)));
      },
    );
  };

  const redrawAll = () => {
    resizeTimer = null;
    const width = widthNow();
    for (const view of views) if (view.near && view.drawnWidth !== width) draw(view, width);
  };

  const show = (document_: PdfDocument) => {
    const count =
      options.pages === "first" ? Math.min(1, document_.pageCount) : document_.pageCount;
    host.dataset.phase = "ready";
    host.removeAttribute("aria-busy");
    host.replaceChildren();
    for (let number = 1; number <= count; number += 1) {
      const box = document.createElement("div");
      box.className = `${stem}__page`;
      box.dataset.page = String(number);
      box.dataset.drawn = "false";
      const canvas = document.createElement("canvas");
      if (options.canvasClass !== undefined) canvas.className = options.canvasClass;
      canvas.setAttribute("role", "img");
      canvas.setAttribute("aria-label", label(number, document_.pageCount));
      host.append(box);
      views.push({ number, box, canvas, near: false, drawnWidth: 0, abort: null });
    }
    const nearing = (view: PageView) => {
      view.near = true;
      draw(view, widthNow());
    };
    if (typeof IntersectionObserver === "undefined") views.forEach(nearing);
    else {
      const observer = new IntersectionObserver(
        (entries) => {
          for (const entry of entries) {
            if (!entry.isIntersecting) continue;
            const view = views.find((v) => v.box === entry.target);
            if (view !== undefined && !view.near) nearing(view);
            observer.unobserve(entry.target);
          }
        },
        { rootMargin: drawAhead },
      );
      views.forEach((view) => observer.observe(view.box));
      observers.push(observer);
    }
    if (typeof ResizeObserver !== "undefined") {
      const observer = new ResizeObserver(() => {
        if (resizeTimer !== null) clearTimer(resizeTimer);
        resizeTimer = setTimer(redrawAll, redrawDelayMs);
      });
      observer.observe(host);
      observers.push(observer);
    }
  };

  void (async () => {
    const data = await Promise.resolve(bytes).catch(() => null);
    const load = data === null ? ({ ok: false } as const) : await loadPdfDocument(data);
    if (!live) {
      if (load.ok) load.document.destroy();
      return;
    }
    if (!load.ok) {
      host.dataset.phase = "failed";
      host.removeAttribute("aria-busy");
      host.replaceChildren(line(`${stem}__failure`, pdfTexts.documentFailed, "alert"));
      return;
    }
    opened = load.document;
    show(load.document);
  })();

  return () => {
    live = false;
    if (resizeTimer !== null) clearTimer(resizeTimer);
    observers.forEach((observer) => observer.disconnect());
    views.forEach((view) => view.abort?.abort());
    opened?.destroy();
  };
}
