// Folding the whole Studio into its rail: the window shrinks to the rail's width and keeps its
// height, and opening the Studio again gives back the size (and maximised state) it had.

import type { LogicalSize, WindowControls } from "./window-controls";

export const foldTimings = {
  fullscreenPolls: 40,
  fullscreenPollMs: 25,
  settleMs: 220,
} as const;

export const foldedWidth = 72;
export const foldedMinHeight = 600;
export const foldedMaxHeight = 100000;
export const studioMinSize: LogicalSize = { width: 960, height: 600 };

export interface FoldHost {
  /** The window, or null outside the desktop program. */
  readonly controls: WindowControls | null;
  readonly setStudioOpen: (open: boolean) => void;
  readonly closeSettings: () => void;
  readonly sleep: (ms: number) => Promise<void>;
}

interface Remembered {
  readonly size: LogicalSize;
  readonly maximized: boolean;
}

export class StudioFold {
  private remembered: Remembered | null = null;
  /** Increases with every fold and open, so a late step of an older fold stops. */
  private generation = 0;

  constructor(private readonly host: FoldHost) {}

  async fold(): Promise<void> {
    const generation = ++this.generation;
    const { controls } = this.host;
    try {
      if (controls !== null) await this.leaveFullscreen(controls);
      this.host.closeSettings();
      this.host.setStudioOpen(false);
      await this.host.sleep(foldTimings.settleMs);
      if (controls === null || generation !== this.generation) return;
      const maximized = await controls.isMaximized();
      if (maximized) await controls.unmaximize();
      const scale = (await controls.scaleFactor()) || 1;
      const physical = await controls.innerSize();
      const size = { width: physical.width / scale, height: physical.height / scale };
      this.remembered = { size, maximized };
      await controls.setMinSize({ width: foldedWidth, height: foldedMinHeight });
      await controls.setMaxSize({ width: foldedWidth, height: foldedMaxHeight });
      await controls.setSize({
        width: foldedWidth,
        height: Math.max(foldedMinHeight, size.height),
      });
    } catch {
      await this.open();
    }
  }

  /** Undoes the fold; every step is tried even when an earlier one failed. */
  async open(): Promise<void> {
    this.generation += 1;
    this.host.setStudioOpen(true);
    const { controls } = this.host;
    const remembered = this.remembered;
    this.remembered = null;
    if (controls === null) return;
    const attempt = async (step: () => Promise<void>) => {
      try {
        await step();
      } catch {
        // Window operations fail silently; the next step still runs.
      }
    };
    await attempt(() => controls.setMaxSize(null));
    if (remembered !== null) await attempt(() => controls.setSize(remembered.size));
    await attempt(() => controls.setMinSize(studioMinSize));
    if (remembered?.maximized) await attempt(() => controls.maximize());
  }

  private async leaveFullscreen(controls: WindowControls): Promise<void> {
    if (!(await controls.isFullscreen())) return;
    await controls.setFullscreen(false);
    for (let poll = 0; poll < foldTimings.fullscreenPolls; poll += 1) {
      if (!(await controls.isFullscreen())) return;
      await this.host.sleep(foldTimings.fullscreenPollMs);
    }
  }
}
