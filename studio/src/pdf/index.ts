// PDF pages for previews. The engine behind these functions loads on the first call.

export {
  loadPdfDocument,
  maximumPixelRatio,
  minimumPageWidth,
  pageLayout,
  pdfPageSize,
  renderPdfPage,
  type PageRenderOptions,
  type PdfDocument,
  type PdfLoad,
  type PdfPageRender,
  type PdfPageSize,
} from "./pdf-document";
export { pdfTexts } from "./messages";
export { mountPdfPages, redrawDelayMs, type PdfPagesOptions } from "./pdf-pages";
