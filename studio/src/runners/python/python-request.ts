// The one request a Python run sends into its sandbox, and how the worker reads it: the code, the
// limits and the interpreter's files, which the sandbox cannot fetch for itself.

export interface PythonAssets {
  /** The interpreter's loader module (JavaScript text). */
  readonly loader: string;
  /** The interpreter's core module (JavaScript text). */
  readonly core: string;
  /** The interpreter's WebAssembly binary, its memory already bounded. */
  readonly binary: ArrayBuffer;
  /** The standard library archive. */
  readonly stdlib: ArrayBuffer;
  /** The package lock file (JSON text). */
  readonly lock: string;
}

export interface PythonRequest {
  readonly source: string;
  readonly timeoutMs: number;
  readonly maxOutputChars: number;
  readonly assets: PythonAssets;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function readAssets(raw: unknown): PythonAssets | null {
  if (!isRecord(raw)) return null;
  const { loader, core, binary, stdlib, lock } = raw;
  if (typeof loader !== "string" || typeof core !== "string" || typeof lock !== "string") {
    return null;
  }
  if (!(binary instanceof ArrayBuffer) || !(stdlib instanceof ArrayBuffer)) return null;
  return { loader, core, binary, stdlib, lock };
}

/** The request as the worker received it, or null when it is not one. */
export function readPythonRequest(raw: unknown): PythonRequest | null {
  if (!isRecord(raw)) return null;
  const { source, timeoutMs, maxOutputChars } = raw;
  const assets = readAssets(raw.assets);
  if (typeof source !== "string" || assets === null) return null;
  if (typeof timeoutMs !== "number" || typeof maxOutputChars !== "number") return null;
  return { source, timeoutMs, maxOutputChars, assets };
}
