// One block run in a fresh JavaScript engine: the engine instance is made for this run alone,
// inside a WebAssembly memory of fixed bounds, with a memory limit, a stack limit and a deadline,
// no module loader and no host function but the console's sink. Nothing here touches worker or
// page globals, so the same code runs in the run's worker and under Node.

import releaseVariant from "@jitl/quickjs-wasmfile-release-sync";
import {
  newQuickJSWASMModuleFromVariant,
  newVariant,
  type QuickJSContext,
  type QuickJSHandle,
  type QuickJSRuntime,
  type QuickJSWASMModule,
} from "quickjs-emscripten-core";
import { maxSourceChars } from "../limits";
import { javascriptTexts, runTexts } from "../messages";
import { errorResult, type RunResult } from "../run-result";
import { ConsoleOutput } from "./console-output";
import { sandboxConsoleScript } from "./sandbox-console";
import { engineLimits, maxErrorChars, maxPromiseJobs } from "./serialise-limits";
import { shapeResult, type Plain } from "./shape-result";

export interface JavaScriptRequest {
  readonly source: string;
  readonly timeoutMs: number;
  readonly maxOutputChars: number;
}

/** Where the engine's WebAssembly comes from: an address (or file path) or its bytes. */
export interface EngineSource {
  readonly wasmLocation?: string;
  readonly wasmBinary?: ArrayBuffer;
}

const scriptName = "block.js";

class RunFailure {
  constructor(readonly result: RunResult) {}
}

export async function runJavaScript(
  request: JavaScriptRequest,
  engine: EngineSource,
): Promise<RunResult> {
  if (request.source.length > maxSourceChars) return errorResult(runTexts.tooLarge);
  let module: QuickJSWASMModule;
  let memory: WebAssembly.Memory;
  try {
    memory = new WebAssembly.Memory({
      initial: engineLimits.memoryInitialPages,
      maximum: engineLimits.memoryMaximumPages,
    });
    module = await newQuickJSWASMModuleFromVariant(
      newVariant(releaseVariant, { ...engine, wasmMemory: memory }),
    );
  } catch {
    return errorResult(javascriptTexts.noStart);
  }
  // The engine must run inside the bounded memory; one that made its own could grow unchecked.
  if (module.getWasmMemory() !== memory) return errorResult(javascriptTexts.memoryLimit);
  try {
    return runInEngine(module, request);
  } catch (error) {
    if (error instanceof RunFailure) return error.result;
    const message = error instanceof Error ? error.message : "";
    return errorResult(message !== "" ? clip(message) : javascriptTexts.couldNotComplete);
  }
}

function clip(text: string): string {
  return text.length > maxErrorChars ? text.slice(0, maxErrorChars) : text;
}

function runInEngine(module: QuickJSWASMModule, request: JavaScriptRequest): RunResult {
  const runtime = module.newRuntime();
  runtime.setMemoryLimit(engineLimits.runtimeMemoryBytes);
  runtime.setMaxStackSize(engineLimits.stackBytes);
  runtime.removeModuleLoader();
  const output = new ConsoleOutput(request.maxOutputChars);
  const deadline = Date.now() + request.timeoutMs;
  const pastDeadline = () => Date.now() > deadline;
  runtime.setInterruptHandler(() => output.overflow || pastDeadline());
  const context = runtime.newContext();
  const block = new BlockRun(context, runtime, output, pastDeadline);
  try {
    return block.run(request.source, request.maxOutputChars);
  } finally {
    block.dispose();
    context.dispose();
    runtime.dispose();
  }
}

/** The handles of one run, released together when it ends. */
class BlockRun {
  private readonly held: QuickJSHandle[] = [];

  constructor(
    private readonly context: QuickJSContext,
    private readonly runtime: QuickJSRuntime,
    private readonly output: ConsoleOutput,
    private readonly pastDeadline: () => boolean,
  ) {}

  private hold(handle: QuickJSHandle): QuickJSHandle {
    this.held.push(handle);
    return handle;
  }

  dispose(): void {
    for (const handle of this.held.reverse()) if (handle.alive) handle.dispose();
  }

  run(source: string, maxOutputChars: number): RunResult {
    const serialiser = this.installConsole();
    const value = this.evaluate(source);
    this.runPromiseJobs();
    const settled = this.settle(value);
    const [json, shortened] = this.serialise(serialiser, settled);
    const tableJson = this.output.tableJson;
    return shapeResult({
      value: json === "" ? undefined : (JSON.parse(json) as Plain),
      tableValue: tableJson === null ? undefined : (JSON.parse(tableJson) as Plain),
      lines: this.output.lines,
      shortened: shortened || this.output.shortened,
      maxOutputChars,
    });
  }

  /** Evaluates the console script and hands it the sink; answers the serialiser it returns. */
  private installConsole(): QuickJSHandle {
    const { context, output } = this;
    const install = this.hold(this.unwrap(context.evalCode(sandboxConsoleScript, "console.js")));
    const sink = this.hold(
      context.newFunction("sink", (kind, text, shortened) => {
        const remaining = output.accept(
          context.getString(kind) === "table" ? "table" : "line",
          context.typeof(text) === "string" ? context.getString(text) : "",
          context.typeof(shortened) === "boolean" && context.dump(shortened) === true,
        );
        return context.newNumber(remaining);
      }),
    );
    const budget = this.hold(context.newNumber(output.remaining()));
    return this.hold(this.unwrap(context.callFunction(install, context.undefined, sink, budget)));
  }

  /** Runs the block as a global script, or as a function body when it returns at top level. */
  private evaluate(source: string): QuickJSHandle {
    const { context } = this;
    const compiled = context.evalCode(source, scriptName, { type: "global", compileOnly: true });
    if (compiled.error) {
      const message = this.errorText(this.hold(compiled.error));
      if (!/\breturn\b/.test(message)) throw new RunFailure(errorResult(clip(message)));
      return this.hold(
        this.unwrap(context.evalCode(`(function () {\n${source}\n})()`, scriptName)),
      );
    }
    compiled.value.dispose();
    return this.hold(this.unwrap(context.evalCode(source, scriptName, { type: "global" })));
  }

  private runPromiseJobs(): void {
    let executed = 0;
    while (this.runtime.hasPendingJob()) {
      if (executed >= maxPromiseJobs || this.pastDeadline()) {
        throw new RunFailure(errorResult(javascriptTexts.executionLimit));
      }
      const step = this.runtime.executePendingJobs(1);
      if (step.error) throw new RunFailure(this.failure(this.hold(step.error)));
      executed += 1;
    }
  }

  /** The value a promise resolved to, or the value itself when it is not a promise. */
  private settle(value: QuickJSHandle): QuickJSHandle {
    const state = this.context.getPromiseState(value);
    if (state.type === "pending") {
      throw new RunFailure(errorResult(javascriptTexts.promisePending));
    }
    if (state.type === "rejected") throw new RunFailure(this.failure(this.hold(state.error)));
    return state.notAPromise === true ? value : this.hold(state.value);
  }

  private serialise(serialiser: QuickJSHandle, value: QuickJSHandle): [string, boolean] {
    const { context } = this;
    const budget = this.hold(context.newNumber(this.output.remaining()));
    const answer = this.hold(
      this.unwrap(context.callFunction(serialiser, context.undefined, value, budget)),
    );
    const parsed: unknown = JSON.parse(context.getString(answer));
    if (!Array.isArray(parsed) || typeof parsed[0] !== "string") {
      throw new RunFailure(errorResult(javascriptTexts.couldNotComplete));
    }
    return [parsed[0], parsed[1] === true];
  }

  private unwrap(
    result:
      { error: QuickJSHandle; value?: undefined } | { error?: undefined; value: QuickJSHandle },
  ): QuickJSHandle {
    if (result.error) throw new RunFailure(this.failure(this.hold(result.error)));
    return result.value;
  }

  /** What a thrown value means for the writer: a limit that stopped the run, or its message. */
  private failure(error: QuickJSHandle): RunResult {
    if (this.output.overflow) return errorResult(runTexts.outputLimit);
    if (this.pastDeadline()) return errorResult(runTexts.timeLimit);
    return errorResult(clip(this.errorText(error)));
  }

  private errorText(error: QuickJSHandle): string {
    const { context } = this;
    try {
      switch (context.typeof(error)) {
        case "string":
          return context.getString(error);
        case "object": {
          const message = this.hold(context.getProp(error, "message"));
          if (context.typeof(message) === "string" && context.getString(message) !== "") {
            return context.getString(message);
          }
          const name = this.hold(context.getProp(error, "name"));
          if (context.typeof(name) === "string") return context.getString(name);
          return JSON.stringify(context.dump(error)) ?? runTexts.couldNotRun;
        }
        default:
          return String(context.dump(error));
      }
    } catch {
      return javascriptTexts.couldNotComplete;
    }
  }
}
