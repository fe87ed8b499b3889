import { describe, expect, it } from "vitest";
import { StudioFold } from "./studio-fold";
import type { LogicalSize, WindowControls } from "./window-controls";

/** A window that records what was asked of it and answers like a desktop window would. */
class RecordingWindow implements WindowControls {
  calls: string[] = [];
  maximized = false;
  fullscreenPollsLeft = 0;
  fullscreen = false;
  failOn: string | null = null;
  constructor(
    private size: LogicalSize = { width: 2560, height: 1600 },
    private scale = 2,
  ) {}
  private record(call: string) {
    this.calls.push(call);
    if (this.failOn !== null && call.startsWith(this.failOn)) throw new Error(`${call} refused`);
  }
  async minimize() {
    this.record("minimize");
  }
  async toggleMaximize() {
    this.record("toggleMaximize");
  }
  async close() {
    this.record("close");
  }
  async isMaximized() {
    return this.maximized;
  }
  async maximize() {
    this.record("maximize");
    this.maximized = true;
  }
  async unmaximize() {
    this.record("unmaximize");
    this.maximized = false;
  }
  async scaleFactor() {
    return this.scale;
  }
  async innerSize() {
    return this.size;
  }
  async isFullscreen() {
    if (this.fullscreen && this.fullscreenPollsLeft-- <= 0) this.fullscreen = false;
    return this.fullscreen;
  }
  async setFullscreen(value: boolean) {
    this.record(`setFullscreen ${value}`);
  }
  async setSize(size: LogicalSize) {
    this.record(`setSize ${size.width}x${size.height}`);
  }
  async setMinSize(size: LogicalSize | null) {
    this.record(`setMinSize ${size ? `${size.width}x${size.height}` : "none"}`);
  }
  async setMaxSize(size: LogicalSize | null) {
    this.record(`setMaxSize ${size ? `${size.width}x${size.height}` : "none"}`);
  }
  async startDragging() {
    this.record("startDragging");
  }
  async startResizeDragging() {
    this.record("startResizeDragging");
  }
}

function setup(window: WindowControls | null) {
  const sleeps: number[] = [];
  const events: string[] = [];
  const fold = new StudioFold({
    controls: window,
    setStudioOpen: (open) => events.push(open ? "open" : "folded"),
    closeSettings: () => events.push("settings closed"),
    sleep: async (ms) => {
      sleeps.push(ms);
    },
  });
  return { fold, sleeps, events };
}

describe("folding the Studio into the rail", () => {
  it("remembers the logical size and shrinks the window to the rail", async () => {
    const window = new RecordingWindow();
    const { fold, sleeps, events } = setup(window);
    await fold.fold();
    expect(events).toEqual(["settings closed", "folded"]);
    expect(sleeps).toEqual([220]);
    expect(window.calls).toEqual(["setMinSize 72x600", "setMaxSize 72x100000", "setSize 72x800"]);
  });

  it("keeps a height of at least 600", async () => {
    const window = new RecordingWindow({ width: 1000, height: 500 }, 1);
    const { fold } = setup(window);
    await fold.fold();
    expect(window.calls.at(-1)).toBe("setSize 72x600");
  });

  it("leaves fullscreen first, polling until the window has left it", async () => {
    const window = new RecordingWindow();
    window.fullscreen = true;
    window.fullscreenPollsLeft = 3; // still fullscreen for the first check and two polls
    const { fold, sleeps } = setup(window);
    await fold.fold();
    expect(window.calls[0]).toBe("setFullscreen false");
    expect(sleeps).toEqual([25, 25, 220]);
  });

  it("gives up polling fullscreen after 40 tries and folds anyway", async () => {
    const window = new RecordingWindow();
    window.fullscreen = true;
    window.fullscreenPollsLeft = 1000;
    const { fold, sleeps } = setup(window);
    await fold.fold();
    expect(sleeps.filter((ms) => ms === 25)).toHaveLength(40);
    expect(window.calls.at(-1)).toBe("setSize 72x800");
  });

  it("unmaximises a maximised window and maximises it again on open", async () => {
    const window = new RecordingWindow();
    window.maximized = true;
    const { fold, events } = setup(window);
    await fold.fold();
    expect(window.calls[0]).toBe("unmaximize");
    window.calls = [];
    await fold.open();
    expect(events.at(-1)).toBe("open");
    expect(window.calls).toEqual([
      "setMaxSize none",
      "setSize 1280x800",
      "setMinSize 960x600",
      "maximize",
    ]);
  });

  it("undoes the fold when a window operation fails", async () => {
    const window = new RecordingWindow();
    window.failOn = "setMaxSize 72";
    const { fold, events } = setup(window);
    await fold.fold();
    expect(events).toEqual(["settings closed", "folded", "open"]);
    expect(window.calls.slice(-3)).toEqual([
      "setMaxSize none",
      "setSize 1280x800",
      "setMinSize 960x600",
    ]);
  });

  it("only folds the interface outside the desktop program", async () => {
    const { fold, events } = setup(null);
    await fold.fold();
    await fold.open();
    expect(events).toEqual(["settings closed", "folded", "open"]);
  });
});
