// How far a value from a block is followed when it is turned into output: the same bounds hold
// for console arguments, console.table values and the block's result.

export const serialiseLimits = {
  /** Values visited for one serialised value. */
  maxNodes: 1200,
  /** Objects and arrays nested deeper than this are not opened. */
  maxDepth: 5,
  maxStringChars: 2048,
  maxArrayItems: 200,
  maxObjectKeys: 24,
  maxKeyChars: 120,
} as const;

/** Console calls a run accepts; later calls are ignored and the output counts as shortened. */
export const maxConsoleCalls = 500;

/** Promise jobs run after the script, one at a time. */
export const maxPromiseJobs = 1000;

/** Error texts are cut to this length. */
export const maxErrorChars = 2000;

/** The engine's own bounds, inside the WebAssembly memory of 256 pages growing to 512. */
export const engineLimits = {
  memoryInitialPages: 256,
  memoryMaximumPages: 512,
  runtimeMemoryBytes: 16 * 1024 * 1024,
  stackBytes: 256 * 1024,
} as const;
