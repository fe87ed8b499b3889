// The measurement entry: what the benchmarks drive inside the real window. Only benchmark builds
// (built with VITE_TAVO_MEASUREMENTS=on) reach it, so the shipped Studio holds none of it.

/**
 * Under automation the page offers its measurements to the benchmark driver; each loads only
 * when asked for.
 */
export function offerMeasurements(): void {
  if (typeof navigator === "undefined" || navigator.webdriver !== true) return;
  Reflect.set(window, "__tavoMeasurements", {
    keystroke: async (options?: object) => {
      const bench = await import("./editor/keystroke-bench");
      return bench.measureKeystrokes(options);
    },
    blockScan: async (options?: object) => {
      const bench = await import("./editor/scan/scan-bench");
      return bench.measureBlockScan(options);
    },
    libraryFirstPaint: async (options?: object) => {
      const bench = await import("./pages/library-bench");
      return bench.measureLibraryFirstPaint(options);
    },
    reviewOpen: async (options?: object) => {
      const bench = await import("./review/review-bench");
      return bench.measureReviewOpen(options);
    },
    canvasBoard: async (options?: object) => {
      const bench = await import("./canvas/editor/board-bench");
      return bench.measureBoard(options);
    },
    runners: async (options?: object) => {
      const bench = await import("./runners/runners-bench");
      return bench.measureRunners(options);
    },
  });
}
