// The window operations the shell uses. Outside the desktop program there is no window to
// control, and a refused or failed operation must never disturb the interface, so the safe form
// below skips every call without a window and swallows every failure.

import type { ResizeDirection } from "./layout-rules";

export interface LogicalSize {
  readonly width: number;
  readonly height: number;
}

export interface WindowControls {
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  close(): Promise<void>;
  isMaximized(): Promise<boolean>;
  maximize(): Promise<void>;
  unmaximize(): Promise<void>;
  scaleFactor(): Promise<number>;
  /** Physical pixels. */
  innerSize(): Promise<LogicalSize>;
  isFullscreen(): Promise<boolean>;
  setFullscreen(fullscreen: boolean): Promise<void>;
  /** Logical pixels. */
  setSize(size: LogicalSize): Promise<void>;
  setMinSize(size: LogicalSize | null): Promise<void>;
  setMaxSize(size: LogicalSize | null): Promise<void>;
  startDragging(): Promise<void>;
  startResizeDragging(direction: ResizeDirection): Promise<void>;
}

/** Window calls for the layout: skipped without a window, failures swallowed. */
export interface SafeWindow {
  readonly available: boolean;
  run(call: (controls: WindowControls) => Promise<unknown>): Promise<void>;
  ask<T>(call: (controls: WindowControls) => Promise<T>, fallback: T): Promise<T>;
}

export function safeWindow(controls: WindowControls | null): SafeWindow {
  return {
    available: controls !== null,
    async run(call) {
      if (controls === null) return;
      try {
        await call(controls);
      } catch {
        // The window refused; the interface stays as it is.
      }
    },
    async ask(call, fallback) {
      if (controls === null) return fallback;
      try {
        return await call(controls);
      } catch {
        return fallback;
      }
    },
  };
}
