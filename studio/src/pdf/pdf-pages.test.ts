// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { pdfTexts } from "./messages";

// The engine is replaced by a document whose pages the test draws or fails one by one.
const drawn: { page: number; width: number }[] = [];
let failingPage = 0;
let opens = true;
vi.mock("./pdf-document", () => ({
  loadPdfDocument: async () =>
    opens
      ? { ok: true, document: { pageCount: 3, proxy: null, destroy: () => undefined } }
      : { ok: false },
  renderPdfPage: async (
    _doc: unknown,
    page: number,
    _canvas: unknown,
    options: { width: number },
  ) => {
    drawn.push({ page, width: options.width });
    return page === failingPage
      ? { ok: false, cancelled: false }
      : { ok: true, width: options.width, height: 10 };
  },
}));

const { mountPdfPages, redrawDelayMs } = await import("./pdf-pages");

/** A resize observer the test triggers, and timers it fires itself. */
let resized: (() => void) | null = null;
class TestResizeObserver {
  constructor(callback: () => void) {
    resized = callback;
  }
  observe() {}
  disconnect() {}
}

function clock() {
  const due: { run: () => void; ms: number; cleared: boolean }[] = [];
  return {
    due,
    setTimer: (run: () => void, ms: number) => {
      const timer = { run, ms, cleared: false };
      due.push(timer);
      return timer;
    },
    clearTimer: (timer: unknown) => void ((timer as { cleared: boolean }).cleared = true),
    fire: () => due.filter((t) => !t.cleared).forEach((t) => ((t.cleared = true), t.run())),
  };
}

const settle = async () => {
  for (let i = 0; i < 5; i += 1) await Promise.resolve();
};

describe("the PDF page view", () => {
  let host: HTMLDivElement;
  let width = 400;
  beforeEach(() => {
    drawn.length = 0;
    failingPage = 0;
    opens = true;
    host = document.createElement("div");
    Object.defineProperty(host, "clientWidth", { get: () => width });
    document.body.append(host);
    vi.stubGlobal("ResizeObserver", TestResizeObserver);
    vi.stubGlobal("IntersectionObserver", undefined);
  });
  afterEach(() => {
    host.remove();
    vi.unstubAllGlobals();
    width = 400;
  });

  it("says it is loading, then draws every page, naming a page that failed", async () => {
    failingPage = 2;
    const stop = mountPdfPages(host, Promise.resolve(new Uint8Array([1])), {
      pageLabel: (page) => `PDF page ${page}`,
    });
    expect(host.textContent).toBe(pdfTexts.loading);
    await settle();
    expect(drawn.map((d) => d.page)).toEqual([1, 2, 3]);
    // Only drawn pages show their canvas.
    expect([...host.querySelectorAll("canvas")].map((c) => c.getAttribute("aria-label"))).toEqual([
      "PDF page 1",
      "PDF page 3",
    ]);
    expect(host.textContent).toBe("Page 2 could not be displayed.");
    stop();
  });

  it("draws the pages again at the new width 120 ms after the last resize", async () => {
    const timers = clock();
    const stop = mountPdfPages(host, new Uint8Array([1]), timers);
    await settle();
    expect(drawn).toHaveLength(3);
    width = 250;
    resized?.();
    resized?.();
    expect(timers.due.filter((t) => !t.cleared).map((t) => t.ms)).toEqual([redrawDelayMs]);
    expect(redrawDelayMs).toBe(120);
    expect(drawn).toHaveLength(3);
    timers.fire();
    await settle();
    expect(drawn.slice(3)).toEqual([1, 2, 3].map((page) => ({ page, width: 250 })));
    stop();
  });

  it("says the document failed when it cannot be opened, or its bytes cannot be read", async () => {
    opens = false;
    mountPdfPages(host, new Uint8Array([1]));
    await settle();
    expect(host.textContent).toBe(pdfTexts.documentFailed);
    opens = true;
    const other = document.createElement("div");
    mountPdfPages(other, Promise.resolve(null));
    await settle();
    expect(other.textContent).toBe(pdfTexts.documentFailed);
  });
});
