// A PDF shown in its tab: the pages one under the other in a scrolling frame, each drawn when it
// comes near the screen and drawn again, shortly after, when the frame's width changes.

import { useEffect, useRef, useState } from "react";
import {
  loadPdfDocument,
  pdfPageSize,
  pdfTexts,
  renderPdfPage,
  type PdfDocument,
  type PdfPageSize,
} from "../../pdf";

/** How long after the last resize the pages are drawn again at the new width. */
const redrawDelayMs = 120;
/** Pages this far beyond the frame's edges are drawn ahead of being scrolled to. */
const drawAhead = "800px 0px";
/** Room the frame keeps on each side of the pages. */
const framePadding = 32;

type DocumentState =
  | { readonly phase: "loading" }
  | { readonly phase: "failed" }
  | { readonly phase: "ready"; readonly document: PdfDocument; readonly firstPage: PdfPageSize };

function useFrameWidth(frame: React.RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const element = frame.current;
    if (element === null) return;
    const measure = () => setWidth(Math.max(0, element.clientWidth - framePadding));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const observer = new ResizeObserver(() => {
      clearTimeout(timer);
      timer = setTimeout(measure, redrawDelayMs);
    });
    observer.observe(element);
    return () => {
      clearTimeout(timer);
      observer.disconnect();
    };
  }, [frame]);
  return width;
}

function PdfPage({
  document,
  pageNumber,
  width,
  placeholder,
}: {
  document: PdfDocument;
  pageNumber: number;
  width: number;
  placeholder: PdfPageSize;
}) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [near, setNear] = useState(false);
  const [failed, setFailed] = useState(false);
  const [drawn, setDrawn] = useState(false);

  useEffect(() => {
    const element = canvas.current;
    if (element === null) return;
    if (typeof IntersectionObserver === "undefined") {
      setNear(true);
      return;
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) {
          setNear(true);
          observer.disconnect();
        }
      },
      { rootMargin: drawAhead },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  useEffect(() => {
    const element = canvas.current;
    if (!near || width <= 0 || element === null) return;
    const abort = new AbortController();
    void renderPdfPage(document, pageNumber, element, { width, signal: abort.signal }).then(
      (result) => {
        if (abort.signal.aborted) return;
        setFailed(!result.ok);
        setDrawn(result.ok);
      },
    );
    return () => abort.abort();
  }, [document, pageNumber, width, near]);

  const height = (Math.max(width, 1) * placeholder.height) / (placeholder.width || 1);
  return (
    <div className="pdf-preview__page" data-page={pageNumber} data-drawn={drawn}>
      <canvas
        ref={canvas}
        role="img"
        aria-label={pdfTexts.pageLabel(pageNumber, document.pageCount)}
        hidden={failed}
        style={drawn ? undefined : { width: `${width}px`, height: `${height}px` }}
      />
      {failed ? <p className="pdf-preview__failure">{pdfTexts.pageFailed(pageNumber)}</p> : null}
    </div>
  );
}

export function PdfPreview({ bytes, label }: { bytes: Uint8Array; label: string }) {
  const frame = useRef<HTMLDivElement>(null);
  const width = useFrameWidth(frame);
  const [state, setState] = useState<DocumentState>({ phase: "loading" });

  useEffect(() => {
    let live = true;
    let opened: PdfDocument | null = null;
    setState({ phase: "loading" });
    void (async () => {
      const load = await loadPdfDocument(bytes);
      if (!load.ok) {
        if (live) setState({ phase: "failed" });
        return;
      }
      opened = load.document;
      if (!live) return opened.destroy();
      const firstPage = await pdfPageSize(load.document, 1);
      if (!live) return;
      setState(
        firstPage === null
          ? { phase: "failed" }
          : { phase: "ready", document: load.document, firstPage },
      );
    })();
    return () => {
      live = false;
      opened?.destroy();
    };
  }, [bytes]);

  return (
    <div
      ref={frame}
      className="pdf-preview"
      role="region"
      aria-label={label}
      aria-busy={state.phase === "loading"}
      data-phase={state.phase}
      tabIndex={0}
    >
      {state.phase === "loading" ? (
        <p className="pdf-preview__status" role="status">
          {pdfTexts.loading}
        </p>
      ) : state.phase === "failed" ? (
        <p className="pdf-preview__failure" role="alert">
          {pdfTexts.documentFailed}
        </p>
      ) : (
        Array.from({ length: state.document.pageCount }, (_, index) => (
          <PdfPage
            key={index + 1}
            document={state.document}
            pageNumber={index + 1}
            width={width}
            placeholder={state.firstPage}
          />
        ))
      )}
    </div>
  );
}
