// The worker of one JavaScript run: it reads the request, runs the block in a fresh engine whose
// WebAssembly comes from the Studio's own assets, and answers with one result.

import wasmUrl from "@jitl/quickjs-wasmfile-release-sync/wasm?url";
import { javascriptTexts } from "../messages";
import type { RunResult } from "../run-result";
import { readRunRequest } from "./read-request";
import { runJavaScript } from "./run-javascript";

const scope = self as unknown as {
  postMessage(message: RunResult): void;
  addEventListener(type: "message", listener: (event: MessageEvent) => void): void;
};

scope.addEventListener("message", (event) => {
  const request = readRunRequest(event.data);
  const answer: Promise<RunResult> =
    request === null
      ? Promise.resolve({ kind: "error", text: javascriptTexts.couldNotComplete })
      : runJavaScript(request, { wasmLocation: new URL(wasmUrl, self.location.href).href });
  answer
    .catch((error: unknown): RunResult => {
      const message = error instanceof Error ? error.message : "";
      return { kind: "error", text: message !== "" ? message : javascriptTexts.couldNotComplete };
    })
    .then((result) => scope.postMessage(result));
});
