// The PDF engine, loaded on first use: the library itself and its worker, which is a file of the
// Studio's own assets (the page policy admits workers only from there). Every document shares one
// worker. A failed load is forgotten, so the next preview tries again.

import type * as PdfJs from "pdfjs-dist";
import { installStreamIterator } from "./stream-iterator";

export type PdfEngine = typeof PdfJs;

export interface LoadedEngine {
  readonly engine: PdfEngine;
  readonly worker: InstanceType<PdfEngine["PDFWorker"]>;
}

let loading: Promise<LoadedEngine> | null = null;

async function load(): Promise<LoadedEngine> {
  const [engine, workerFile] = await Promise.all([
    import("pdfjs-dist"),
    import("pdfjs-dist/build/pdf.worker.min.mjs?url"),
  ]);
  installStreamIterator();
  engine.GlobalWorkerOptions.workerSrc = workerFile.default;
  const worker = new engine.PDFWorker();
  await worker.promise;
  return { engine, worker };
}

export function loadPdfEngine(): Promise<LoadedEngine> {
  loading ??= load().catch((error: unknown) => {
    loading = null;
    throw error;
  });
  return loading;
}
