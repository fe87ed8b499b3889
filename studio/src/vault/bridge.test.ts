import { afterEach, describe, expect, it } from "vitest";
import {
  bridgeAvailable,
  desktopTransport,
  desktopWindowControls,
  invoke,
  listen,
  nativeBridgeName,
} from "./bridge";
import { absentTransport, bridgeMissingDetail } from "./transport";

interface Call {
  command: string;
  args: Record<string, unknown>;
}

/** Installs a page-side bridge object shaped like the one the program injects. */
function installBridge(answers: Record<string, unknown> = {}) {
  const calls: Call[] = [];
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const bridge = {
    invoke(command: string, args: Record<string, unknown>) {
      calls.push({ command, args });
      if (command === "updates_install") return Promise.reject("refused");
      return Promise.resolve(answers[command] ?? null);
    },
    listen(event: string, handler: (payload: unknown) => void) {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return () => set.delete(handler);
    },
  };
  Reflect.set(globalThis, nativeBridgeName, bridge);
  const fire = (event: string, payload: unknown) =>
    listeners.get(event)?.forEach((h) => h(payload));
  return { calls, fire };
}

afterEach(() => {
  Reflect.deleteProperty(globalThis, nativeBridgeName);
});

describe("outside the desktop program", () => {
  it("reports the bridge absent and fails every command", async () => {
    expect(bridgeAvailable()).toBe(false);
    await expect(invoke("updates_check")).rejects.toBe(bridgeMissingDetail);
    expect(typeof listen("tavo:request-editor-exit", () => {})).toBe("function");
    expect(desktopTransport()).toBe(absentTransport);
    expect(desktopWindowControls()).toBeNull();
  });

  it("treats a malformed bridge object as absent", () => {
    for (const value of [null, 3, "x", { invoke: () => 0 }, { invoke: 1, listen: 2 }]) {
      Reflect.set(globalThis, nativeBridgeName, value);
      expect(bridgeAvailable()).toBe(false);
    }
  });
});

describe("inside the desktop program", () => {
  it("passes commands, results, failures and events through unchanged", async () => {
    const { calls, fire } = installBridge({ updates_check: { state: "unavailable" } });
    const transport = desktopTransport();
    expect(transport.available).toBe(true);
    await expect(transport.invoke("updates_check", { a: 1 })).resolves.toEqual({
      state: "unavailable",
    });
    await expect(invoke("updates_install")).rejects.toBe("refused");
    expect(calls).toEqual([
      { command: "updates_check", args: { a: 1 } },
      { command: "updates_install", args: {} },
    ]);

    const seen: unknown[] = [];
    const stop = listen("tavo:request-editor-exit", (payload) => seen.push(payload));
    fire("tavo:request-editor-exit", null);
    stop();
    fire("tavo:request-editor-exit", null);
    expect(seen).toEqual([null]);
  });

  it("maps the window controls onto the granted window operations", async () => {
    const { calls } = installBridge();
    const controls = desktopWindowControls();
    expect(controls).not.toBeNull();
    if (controls === null) return;
    await controls.setSize({ width: 72, height: 600 });
    await controls.setMinSize(null);
    await controls.setMaxSize({ width: 72, height: 100000 });
    await controls.setFullscreen(true);
    await controls.startResizeDragging("SouthWest");
    await controls.toggleMaximize();
    expect(calls).toEqual([
      { command: "window:set_size", args: { width: 72, height: 600 } },
      { command: "window:set_min_size", args: { size: null } },
      { command: "window:set_max_size", args: { size: { width: 72, height: 100000 } } },
      { command: "window:set_fullscreen", args: { fullscreen: true } },
      { command: "window:start_resize_dragging", args: { direction: "SouthWest" } },
      { command: "window:toggle_maximize", args: {} },
    ]);
  });

  it("validates window answers with a default per field", async () => {
    const cases: {
      answers: Record<string, unknown>;
      maximized: boolean;
      scale: number;
      size: object;
    }[] = [
      {
        answers: {
          "window:is_maximized": true,
          "window:scale_factor": 2,
          "window:inner_size": { width: 2560, height: 1600 },
        },
        maximized: true,
        scale: 2,
        size: { width: 2560, height: 1600 },
      },
      {
        answers: {
          "window:is_maximized": "yes",
          "window:scale_factor": 0,
          "window:inner_size": { width: -1, height: "800" },
        },
        maximized: false,
        scale: 1,
        size: { width: 0, height: 0 },
      },
      {
        answers: { "window:scale_factor": Number.NaN, "window:inner_size": [1280, 800] },
        maximized: false,
        scale: 1,
        size: { width: 0, height: 0 },
      },
    ];
    for (const c of cases) {
      installBridge(c.answers);
      const controls = desktopWindowControls();
      if (controls === null) throw new Error("bridge missing");
      expect(await controls.isMaximized()).toBe(c.maximized);
      expect(await controls.scaleFactor()).toBe(c.scale);
      expect(await controls.innerSize()).toEqual(c.size);
    }
  });
});
