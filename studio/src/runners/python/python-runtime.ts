// Runs one Python block: the checks that need nothing started, the interpreter's files, a fresh
// sealed frame with its message channel, and the watch over the run until it settles. Nothing of
// one run is kept for the next but the files themselves.

import { maxSourceChars, type RunLimits } from "../limits";
import { pythonTexts, runTexts } from "../messages";
import { errorResult, type RunResult } from "../run-result";
import type { Runtime } from "../runtime-registry";
import { addSealedFrame, newFrameToken } from "../sealed-frame";
import {
  abandonPythonLoad,
  loadPythonFiles,
  PythonLoadFailure,
  type PythonRuntimeFiles,
} from "./python-assets";
import { loadWithinLimit } from "./python-load";
import { pythonFrameHtml } from "./python-frame";
import type { PythonRequest } from "./python-request";
import { watchPythonRun } from "./python-session";

function sandboxAvailable(): boolean {
  return (
    typeof document !== "undefined" &&
    typeof HTMLIFrameElement !== "undefined" &&
    typeof Worker !== "undefined" &&
    typeof MessageChannel !== "undefined" &&
    typeof Blob !== "undefined"
  );
}

function runInFrame(
  files: PythonRuntimeFiles,
  source: string,
  limits: RunLimits,
  signal: AbortSignal,
): Promise<RunResult> {
  const nonce = newFrameToken();
  const frame = addSealedFrame({
    html: pythonFrameHtml(nonce, files.bootstrapUrl),
    width: 16,
    height: 16,
  });
  const channel = new MessageChannel();
  const session = watchPythonRun({
    port: channel.port1,
    limits,
    signal,
    removeFrame: () => frame.remove(),
  });
  const request: PythonRequest = {
    source,
    timeoutMs: limits.timeoutMs,
    maxOutputChars: limits.maxOutputChars,
    assets: files.assets,
  };
  frame.addEventListener(
    "load",
    () => {
      try {
        const target = frame.contentWindow;
        if (target === null) throw new Error("no frame window");
        target.postMessage({ token: nonce, workerCode: files.workerCode, request }, "*", [
          channel.port2,
        ]);
      } catch {
        session.fail(pythonTexts.cannotStart);
      }
    },
    { once: true },
  );
  return session.result;
}

export async function runPython(
  source: string,
  limits: RunLimits,
  signal: AbortSignal,
): Promise<RunResult> {
  if (signal.aborted) return errorResult(runTexts.cancelled);
  if (source.length > maxSourceChars) return errorResult(runTexts.tooLarge);
  if (!sandboxAvailable()) return errorResult(pythonTexts.cannotStart);
  const loaded = await loadWithinLimit(
    loadPythonFiles,
    (error) => (error instanceof PythonLoadFailure ? error.message : pythonTexts.loadFailed),
    signal,
  );
  if (!loaded.ok) {
    // A load that stalled is not waited on by the next run: it starts afresh.
    if (loaded.expired) abandonPythonLoad();
    return errorResult(loaded.text);
  }
  if (signal.aborted) return errorResult(runTexts.cancelled);
  try {
    return await runInFrame(loaded.files, source, limits, signal);
  } catch {
    return errorResult(pythonTexts.cannotStart);
  }
}

export const pythonRuntime: Runtime = {
  run: ({ source, signal, limits }) => runPython(source, limits, signal),
};
