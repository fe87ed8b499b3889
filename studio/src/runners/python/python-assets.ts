// The interpreter's files, fetched from the Studio's own assets once and kept for later runs:
// without credentials, refusing redirects, from the cache where the web view has them. The
// binary's memory is bounded before it is kept. A failed load is forgotten so that the next run
// tries again.

import loaderAsset from "pyodide/pyodide.mjs?url";
import coreAsset from "pyodide/pyodide.asm.mjs?url";
import binaryAsset from "pyodide/pyodide.asm.wasm?url";
import stdlibAsset from "pyodide/python_stdlib.zip?url";
import lockAsset from "pyodide/pyodide-lock.json?url";
import workerAsset from "./python-worker.ts?worker&url";
import bootstrapAsset from "./frame-bootstrap.ts?worker&url";
import { absoluteAssetUrl } from "../sealed-frame";
import { pythonTexts } from "../messages";
import type { PythonAssets } from "./python-request";
import { boundWasmMemory } from "./wasm-memory-bound";

export interface PythonRuntimeFiles {
  readonly assets: PythonAssets;
  readonly workerCode: string;
  /** The frame's bootstrap script, as an absolute address. */
  readonly bootstrapUrl: string;
}

/** A load that failed, with the sentence the run reports. */
export class PythonLoadFailure extends Error {}

let shared: Promise<PythonRuntimeFiles> | null = null;

async function fetchAsset(url: string): Promise<Response> {
  let response: Response;
  try {
    response = await fetch(absoluteAssetUrl(url), {
      credentials: "omit",
      redirect: "error",
      cache: "force-cache",
    });
  } catch {
    throw new PythonLoadFailure(pythonTexts.loadFailed);
  }
  if (!response.ok) throw new PythonLoadFailure(pythonTexts.loadFailed);
  return response;
}

async function fetchText(url: string): Promise<string> {
  const response = await fetchAsset(url);
  try {
    return await response.text();
  } catch {
    throw new PythonLoadFailure(pythonTexts.loadFailed);
  }
}

async function fetchBytes(url: string): Promise<ArrayBuffer> {
  const response = await fetchAsset(url);
  try {
    return await response.arrayBuffer();
  } catch {
    throw new PythonLoadFailure(pythonTexts.loadFailed);
  }
}

async function fetchFiles(): Promise<PythonRuntimeFiles> {
  const [loader, core, binary, stdlib, lock, workerCode] = await Promise.all([
    fetchText(loaderAsset),
    fetchText(coreAsset),
    fetchBytes(binaryAsset),
    fetchBytes(stdlibAsset),
    fetchText(lockAsset),
    fetchText(workerAsset),
    fetchAsset(bootstrapAsset).then((response) => response.arrayBuffer()),
  ]);
  const bounded = boundWasmMemory(new Uint8Array(binary));
  if (!bounded.ok) throw new PythonLoadFailure(pythonTexts.memoryUnbounded);
  return {
    assets: { loader, core, binary: bounded.bytes.buffer, stdlib, lock },
    workerCode,
    bootstrapUrl: absoluteAssetUrl(bootstrapAsset),
  };
}

export function loadPythonFiles(): Promise<PythonRuntimeFiles> {
  shared ??= fetchFiles().catch((error: unknown) => {
    shared = null;
    throw error;
  });
  return shared;
}

/** Forgets a load still under way, so the next run fetches the files again. */
export function abandonPythonLoad(): void {
  shared = null;
}
