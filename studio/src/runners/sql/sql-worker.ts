// The SQL sandbox: a module worker started for one run. It loads SQLite compiled to
// WebAssembly from the Studio's own assets, answers the one request it is sent and is then
// ended by the interface, so nothing (database, engine, memory) outlives the run.

import initSqlJs from "sql.js";
import wasmAsset from "sql.js/dist/sql-wasm-browser.wasm?url";
import { clampLimits } from "../limits";
import { runTexts } from "../messages";
import { errorResult, type RunResult } from "../run-result";
import { runStatements } from "./run-statements";

interface WorkerScope {
  addEventListener(
    type: "message",
    listener: (event: MessageEvent) => void,
    options: { once: true },
  ): void;
  postMessage(message: unknown): void;
  readonly location: { readonly href: string };
}

const scope = self as unknown as WorkerScope;

function field(data: unknown, name: string): unknown {
  return typeof data === "object" && data !== null ? Reflect.get(data, name) : undefined;
}

async function answer(data: unknown): Promise<RunResult> {
  const requested = field(data, "maxOutputChars");
  const { maxOutputChars } = clampLimits({
    maxOutputChars: typeof requested === "number" ? requested : undefined,
  });
  try {
    const wasmUrl = new URL(wasmAsset, scope.location.href).href;
    const engine = await initSqlJs({ locateFile: () => wasmUrl });
    return runStatements(engine, field(data, "source"), maxOutputChars);
  } catch (error) {
    const text = error instanceof Error ? error.message : "";
    return errorResult((text !== "" ? text : runTexts.couldNotRun).slice(0, maxOutputChars));
  }
}

scope.addEventListener(
  "message",
  (event) => {
    void answer(event.data).then((result) => scope.postMessage(result));
  },
  { once: true },
);
