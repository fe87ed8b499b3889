// Text extraction in the PDF engine reads its streams with `for await`, which this web view's
// ReadableStream does not support yet. The reader-based iterator below is the standard one.

interface IterableStream {
  [Symbol.asyncIterator]?: () => AsyncIterator<unknown>;
}

/** Makes ReadableStream async-iterable where the engine lacks it; returns true when it had to. */
export function installStreamIterator(
  stream: { prototype: object } | undefined = globalThis.ReadableStream,
): boolean {
  if (stream === undefined) return false;
  const prototype = stream.prototype as IterableStream & ReadableStream<unknown>;
  if (typeof prototype[Symbol.asyncIterator] === "function") return false;
  Object.defineProperty(prototype, Symbol.asyncIterator, {
    configurable: true,
    writable: true,
    value: function (this: ReadableStream<unknown>): AsyncIterator<unknown> {
      const reader = this.getReader();
      return {
        next: () => reader.read() as Promise<IteratorResult<unknown>>,
        return: async (value?: unknown) => {
          // Leaving a loop early cancels the stream, as the standard iterator does.
          await reader.cancel().catch(() => undefined);
          reader.releaseLock();
          return { done: true, value };
        },
      };
    },
  });
  return true;
}
