// The worker of one TypeScript run: the block's type syntax is removed, and what remains runs
// exactly as a JavaScript block does, in a fresh engine from the Studio's own assets.

import wasmUrl from "@jitl/quickjs-wasmfile-release-sync/wasm?url";
import { maxSourceChars } from "../limits";
import { runTexts, typescriptTexts } from "../messages";
import type { RunResult } from "../run-result";
import { readRunRequest } from "../javascript/read-request";
import { runJavaScript } from "../javascript/run-javascript";
import { stripTypes } from "./strip-types";

const scope = self as unknown as {
  postMessage(message: RunResult): void;
  addEventListener(type: "message", listener: (event: MessageEvent) => void): void;
};

async function answer(data: unknown): Promise<RunResult> {
  const request = readRunRequest(data);
  if (request === null) return { kind: "error", text: typescriptTexts.noStart };
  if (request.source.length > maxSourceChars) return { kind: "error", text: runTexts.tooLarge };
  const stripped = stripTypes(request.source);
  if (!stripped.ok) return { kind: "error", text: stripped.text };
  return runJavaScript(
    { ...request, source: stripped.code },
    { wasmLocation: new URL(wasmUrl, self.location.href).href },
  );
}

scope.addEventListener("message", (event) => {
  answer(event.data)
    .catch((error: unknown): RunResult => {
      const message = error instanceof Error ? error.message : "";
      return { kind: "error", text: message !== "" ? message : typescriptTexts.noStart };
    })
    .then((result) => scope.postMessage(result));
});
