// The Python sandbox's worker, started by the sealed frame from this file's text. It takes one
// request, loads the interpreter from the files the request carries (nothing is fetched: the
// interpreter's own requests are answered from memory, every other one is refused), takes away
// every capability that reaches beyond the worker, says it is ready, runs the block and answers
// with its output or its error. The frame ends the worker when the run is settled.

import { pythonTexts } from "../messages";
import { maxSourceChars } from "../limits";
import { pythonHelperSource } from "./python-helpers";
import { clampOutputLimit, failedText, finishedText, OutputBuffer } from "./python-output";
import { readPythonRequest, type PythonRequest } from "./python-request";
import { refuseCapabilities, sandboxGlobals } from "./refused-capabilities";
import {
  assetOnlyFetch,
  binaryAssetUrl,
  pythonAssetBase,
  stdlibAssetUrl,
  type ServedAsset,
} from "./sandbox-fetch";

/** The parts of the interpreter's API the worker uses. */
interface PyProxyLike {
  toJs(): unknown;
  destroy(): void;
}
interface Interpreter {
  setStdout(options: { write(buffer: Uint8Array): number }): void;
  setStderr(options: { write(buffer: Uint8Array): number }): void;
  runPython(code: string, options: { globals: PyProxyLike }): unknown;
  toPy(value: object): PyProxyLike;
}
interface PythonDict extends PyProxyLike {
  get(name: string): (source: string) => Promise<PyProxyLike>;
}
type LoadInterpreter = (config: Record<string, unknown>) => Promise<Interpreter>;

type Answer = { kind: "text" | "error"; text: string } | { kind: "runtime-ready" };

const scope = globalThis as unknown as Record<string, unknown> & {
  postMessage(message: unknown): void;
  addEventListener(type: "message", listener: (event: MessageEvent) => void): void;
};
// Kept before the capabilities are taken away: the worker's only way to answer.
const answer: (message: Answer) => void = scope.postMessage.bind(globalThis);

async function importText(text: string): Promise<Record<string, unknown>> {
  const url = URL.createObjectURL(new Blob([text], { type: "text/javascript" }));
  try {
    return (await import(/* @vite-ignore */ url)) as Record<string, unknown>;
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** Decodes one stream's bytes into the shared buffer; a character split across writes waits. */
function writerInto(buffer: OutputBuffer): { write(bytes: Uint8Array): number } {
  const decoder = new TextDecoder();
  return {
    write(bytes) {
      buffer.append(decoder.decode(bytes, { stream: true }));
      return bytes.length;
    },
  };
}

async function loadInterpreter(request: PythonRequest): Promise<Interpreter> {
  const served = new Map<string, ServedAsset>([
    [binaryAssetUrl, { bytes: request.assets.binary, contentType: "application/wasm" }],
    [stdlibAssetUrl, { bytes: request.assets.stdlib, contentType: "application/zip" }],
  ]);
  scope.fetch = assetOnlyFetch(served);
  const loader = await importText(request.assets.loader);
  const core = await importText(request.assets.core);
  const loadPyodide = loader.loadPyodide as LoadInterpreter;
  const discard = () => undefined;
  return loadPyodide({
    indexURL: pythonAssetBase,
    stdLibURL: stdlibAssetUrl,
    lockFileContents: request.assets.lock,
    packageBaseUrl: pythonAssetBase,
    createPyodideModule: core.default,
    packages: [],
    env: {},
    jsglobals: sandboxGlobals(),
    stdin: () => null,
    stdout: discard,
    stderr: discard,
  });
}

async function run(request: PythonRequest): Promise<Answer> {
  const limit = clampOutputLimit(request.maxOutputChars);
  if (request.source.length > maxSourceChars) {
    return { kind: "error", text: pythonTexts.sourceTooLong };
  }
  let interpreter: Interpreter;
  let runBlock: (source: string) => Promise<PyProxyLike>;
  const output = new OutputBuffer(limit);
  try {
    interpreter = await loadInterpreter(request);
    interpreter.setStdout(writerInto(output));
    interpreter.setStderr(writerInto(output));
    const helpers = interpreter.toPy({}) as PythonDict;
    interpreter.runPython(pythonHelperSource, { globals: helpers });
    runBlock = helpers.get("run_block");
    refuseCapabilities(globalThis);
  } catch (error) {
    const message = error instanceof Error && error.message !== "" ? error.message : "";
    return {
      kind: "error",
      text: pythonTexts.stoppedPrefix + (message || pythonTexts.initializationFailed),
    };
  }
  answer({ kind: "runtime-ready" });
  try {
    const outcome = await runBlock(request.source);
    const [completed, text] = outcome.toJs() as [boolean, string];
    outcome.destroy();
    return completed
      ? { kind: "text", text: finishedText(output, text, limit) }
      : { kind: "error", text: failedText(output, text, limit) };
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    return { kind: "error", text: failedText(output, message, limit) };
  }
}

let started = false;
scope.addEventListener("message", (event: MessageEvent) => {
  if (started) return;
  started = true;
  const request = readPythonRequest(event.data);
  if (request === null) {
    answer({ kind: "error", text: pythonTexts.cannotStart });
    return;
  }
  void run(request).then(answer);
});
