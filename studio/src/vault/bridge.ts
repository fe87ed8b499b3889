// The only module that touches the native channel of the desktop program. The program injects
// a bridge object into the top frame before any page script runs; outside the program (a plain
// browser during development) there is none, and everything here reports itself absent.

import type { ResizeDirection } from "../shell/layout-rules";
import type { LogicalSize, WindowControls } from "../shell/window-controls";
import {
  absentTransport,
  bridgeMissingDetail,
  type Transport,
  type Unsubscribe,
} from "./transport";

/** The name of the object the desktop program defines on the top frame's window. */
export const nativeBridgeName = "__TAVO_BRIDGE__";

interface NativeBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
}

function nativeBridge(): NativeBridge | null {
  const candidate: unknown = Reflect.get(globalThis, nativeBridgeName);
  if (typeof candidate !== "object" || candidate === null) return null;
  const invoke: unknown = Reflect.get(candidate, "invoke");
  const listen: unknown = Reflect.get(candidate, "listen");
  if (typeof invoke !== "function" || typeof listen !== "function") return null;
  return candidate as NativeBridge;
}

export function bridgeAvailable(): boolean {
  return nativeBridge() !== null;
}

/**
 * Calls a command. Resolves with its JSON result; rejects with its failure value (a record or a
 * text), or with a text when the program is absent.
 */
export function invoke(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const bridge = nativeBridge();
  if (bridge === null) return Promise.reject(bridgeMissingDetail);
  return bridge.invoke(command, args);
}

/** Listens to a native event; the returned function stops listening. */
export function listen(event: string, handler: (payload: unknown) => void): Unsubscribe {
  const bridge = nativeBridge();
  if (bridge === null) return () => {};
  const unlisten = bridge.listen(event, handler);
  return typeof unlisten === "function" ? unlisten : () => {};
}

/** The channel the Vault client uses: the program's own, or the absent one. */
export function desktopTransport(): Transport {
  if (!bridgeAvailable()) return absentTransport;
  return { available: true, invoke, listen };
}

function flag(value: unknown): boolean {
  return value === true;
}

function dimension(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : 0;
}

function sizeOf(value: unknown): LogicalSize {
  if (typeof value !== "object" || value === null) return { width: 0, height: 0 };
  return {
    width: dimension(Reflect.get(value, "width")),
    height: dimension(Reflect.get(value, "height")),
  };
}

async function done(call: Promise<unknown>): Promise<void> {
  await call;
}

/** The window's built-in operations, or null outside the program. */
export function desktopWindowControls(): WindowControls | null {
  if (!bridgeAvailable()) return null;
  const run = (operation: string, args: Record<string, unknown> = {}) =>
    invoke(`window:${operation}`, args);
  return {
    minimize: () => done(run("minimize")),
    maximize: () => done(run("maximize")),
    unmaximize: () => done(run("unmaximize")),
    toggleMaximize: () => done(run("toggle_maximize")),
    close: () => done(run("close")),
    isMaximized: async () => flag(await run("is_maximized")),
    isFullscreen: async () => flag(await run("is_fullscreen")),
    setFullscreen: (fullscreen: boolean) => done(run("set_fullscreen", { fullscreen })),
    scaleFactor: async () => {
      const scale = await run("scale_factor");
      return typeof scale === "number" && Number.isFinite(scale) && scale > 0 ? scale : 1;
    },
    innerSize: async () => sizeOf(await run("inner_size")),
    setSize: (size: LogicalSize) =>
      done(run("set_size", { width: size.width, height: size.height })),
    setMinSize: (size: LogicalSize | null) => done(run("set_min_size", { size })),
    setMaxSize: (size: LogicalSize | null) => done(run("set_max_size", { size })),
    startDragging: () => done(run("start_dragging")),
    startResizeDragging: (direction: ResizeDirection) =>
      done(run("start_resize_dragging", { direction })),
  };
}
