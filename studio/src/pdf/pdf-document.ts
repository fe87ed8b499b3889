// Loading a PDF from its bytes and drawing its pages onto canvases, for every place that previews
// PDFs (file tabs, board cards). Failures are answered as values; nothing here throws.

import type { PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import { loadPdfEngine } from "./pdf-engine";

/** An open PDF. `destroy` releases what the engine holds for it; the document is then unusable. */
export interface PdfDocument {
  readonly pageCount: number;
  readonly proxy: PDFDocumentProxy;
  destroy(): void;
}

export type PdfLoad =
  { readonly ok: true; readonly document: PdfDocument } | { readonly ok: false };

/** A page's size in CSS pixels at its natural scale. */
export interface PdfPageSize {
  readonly width: number;
  readonly height: number;
}

export type PdfPageRender =
  | { readonly ok: true; readonly width: number; readonly height: number }
  | { readonly ok: false; readonly cancelled: boolean };

/** Pages are never drawn narrower than this, however small their place. */
export const minimumPageWidth = 160;
/** Sharper than twice the CSS resolution costs memory without showing more. */
export const maximumPixelRatio = 2;

export async function loadPdfDocument(bytes: Uint8Array): Promise<PdfLoad> {
  try {
    const { engine, worker } = await loadPdfEngine();
    // The engine hands its data to the worker, which takes the buffer: give it a copy so the
    // caller's bytes stay usable.
    const task = engine.getDocument({
      data: bytes.slice(),
      worker,
      isEvalSupported: false,
      useSystemFonts: true,
      useWorkerFetch: false,
      enableXfa: false,
    });
    const proxy = await task.promise;
    let destroyed = false;
    return {
      ok: true,
      document: {
        pageCount: proxy.numPages,
        proxy,
        destroy: () => {
          if (destroyed) return;
          destroyed = true;
          void proxy.destroy().catch(() => undefined);
        },
      },
    };
  } catch {
    return { ok: false };
  }
}

async function pageOf(document: PdfDocument, pageNumber: number): Promise<PDFPageProxy | null> {
  if (!Number.isInteger(pageNumber) || pageNumber < 1 || pageNumber > document.pageCount)
    return null;
  try {
    return await document.proxy.getPage(pageNumber);
  } catch {
    return null;
  }
}

export async function pdfPageSize(
  document: PdfDocument,
  pageNumber: number,
): Promise<PdfPageSize | null> {
  const page = await pageOf(document, pageNumber);
  if (page === null) return null;
  const { width, height } = page.getViewport({ scale: 1 });
  return { width, height };
}

/**
 * The canvas's own pixels and its size on screen for a page drawn `width` CSS pixels wide on a
 * screen with `pixelRatio` device pixels per CSS pixel.
 */
export function pageLayout(
  page: PdfPageSize,
  width: number,
  pixelRatio: number,
): { scale: number; cssWidth: number; cssHeight: number } {
  const cssWidth = Math.max(minimumPageWidth, Number.isFinite(width) ? width : 0);
  const ratio = Math.min(
    maximumPixelRatio,
    Math.max(1, Number.isFinite(pixelRatio) ? pixelRatio : 1),
  );
  const natural = page.width > 0 ? page.width : 1;
  return {
    scale: (cssWidth * ratio) / natural,
    cssWidth,
    cssHeight: (cssWidth * page.height) / natural,
  };
}

export interface PageRenderOptions {
  /** The width the page takes on screen, in CSS pixels. */
  readonly width: number;
  /** Device pixels per CSS pixel; the window's by default. */
  readonly pixelRatio?: number;
  /** Aborting stops the drawing; the answer is then a cancelled failure. */
  readonly signal?: AbortSignal;
}

/** Draws one page (numbered from 1) onto `canvas`, sizing the canvas to the page. */
export async function renderPdfPage(
  document: PdfDocument,
  pageNumber: number,
  canvas: HTMLCanvasElement,
  options: PageRenderOptions,
): Promise<PdfPageRender> {
  const { signal } = options;
  if (signal?.aborted) return { ok: false, cancelled: true };
  const page = await pageOf(document, pageNumber);
  if (page === null) return { ok: false, cancelled: signal?.aborted ?? false };
  if (signal?.aborted) return { ok: false, cancelled: true };
  try {
    const natural = page.getViewport({ scale: 1 });
    const layout = pageLayout(
      natural,
      options.width,
      options.pixelRatio ?? globalThis.devicePixelRatio ?? 1,
    );
    const viewport = page.getViewport({ scale: layout.scale });
    canvas.width = Math.max(1, Math.floor(viewport.width));
    canvas.height = Math.max(1, Math.floor(viewport.height));
    canvas.style.width = `${layout.cssWidth}px`;
    canvas.style.height = `${layout.cssHeight}px`;
    const task = page.render({ canvas, viewport });
    const stop = () => task.cancel();
    signal?.addEventListener("abort", stop, { once: true });
    try {
      await task.promise;
    } finally {
      signal?.removeEventListener("abort", stop);
    }
    return { ok: true, width: layout.cssWidth, height: layout.cssHeight };
  } catch {
    return { ok: false, cancelled: signal?.aborted ?? false };
  }
}
