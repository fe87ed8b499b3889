import { describe, expect, it } from "vitest";
import { pageLayout } from "./pdf-document";
import { installStreamIterator } from "./stream-iterator";

describe("the size a page is drawn at", () => {
  const a4 = { width: 595, height: 842 };
  it.each([
    ["a card 300 wide on a plain screen", 300, 1, { cssWidth: 300, scale: 300 / 595 }],
    ["a card 300 wide on a dense screen", 300, 2, { cssWidth: 300, scale: 600 / 595 }],
    ["a denser screen than twice", 300, 3, { cssWidth: 300, scale: 600 / 595 }],
    ["a card narrower than the minimum", 40, 1, { cssWidth: 160, scale: 160 / 595 }],
    ["a width that is not a number", Number.NaN, Number.NaN, { cssWidth: 160, scale: 160 / 595 }],
  ])("%s", (_name, width, ratio, expected) => {
    const layout = pageLayout(a4, width, ratio);
    expect(layout.cssWidth).toBe(expected.cssWidth);
    expect(layout.scale).toBeCloseTo(expected.scale, 10);
    expect(layout.cssHeight).toBeCloseTo((expected.cssWidth * 842) / 595, 10);
  });
});

describe("async iteration of streams", () => {
  /** A stream class without async iteration, like the web view's. */
  function plainStreamClass() {
    class PlainStream extends ReadableStream<number> {}
    Object.defineProperty(PlainStream.prototype, Symbol.asyncIterator, {
      value: undefined,
      configurable: true,
    });
    return PlainStream;
  }

  it("reads every chunk in order once installed, and leaves a working iterator alone", async () => {
    const Stream = plainStreamClass();
    expect(installStreamIterator(Stream)).toBe(true);
    expect(installStreamIterator(Stream)).toBe(false);
    const stream = new Stream({
      start(controller) {
        for (const chunk of [1, 2, 3]) controller.enqueue(chunk);
        controller.close();
      },
    });
    const seen: number[] = [];
    for await (const chunk of stream as unknown as AsyncIterable<number>) seen.push(chunk);
    expect(seen).toEqual([1, 2, 3]);
  });

  it("cancels the stream and frees it when a loop stops early", async () => {
    const Stream = plainStreamClass();
    installStreamIterator(Stream);
    let cancelled = false;
    const stream = new Stream({
      pull(controller) {
        controller.enqueue(7);
      },
      cancel() {
        cancelled = true;
      },
    });
    for await (const chunk of stream as unknown as AsyncIterable<number>) {
      expect(chunk).toBe(7);
      break;
    }
    expect(cancelled).toBe(true);
    expect(stream.locked).toBe(false);
  });
});
