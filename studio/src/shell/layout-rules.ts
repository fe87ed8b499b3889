// The arithmetic of the layout: panel handle ranges, whether a panel flows beside the main layout
// or overlays it, the width of tabs in the strip, and the window-edge zones of the rail.

import { clamp } from "./fields";

export const panelHandles = {
  left: { min: 200, max: 400, default: 240 },
  right: { min: 260, max: 460, default: 300 },
} as const;

export const handleKeyStep = 16;
export const mainLayoutMinimum = 560;
export const defaultGridGap = 12;

export type PanelSide = keyof typeof panelHandles;

/** A width reached by dragging: the pointer distance is in screen pixels, widths in CSS pixels. */
export function draggedWidth(
  side: PanelSide,
  startWidth: number,
  pointerDelta: number,
  interfaceScale: number,
): number {
  const scale = interfaceScale > 0 ? interfaceScale : 1;
  const range = panelHandles[side];
  return clamp(Math.round(startWidth + pointerDelta / scale), range.min, range.max);
}

/** The width a handle key leads to, or undefined for keys the handle does not take. */
export function keyedWidth(side: PanelSide, width: number, key: string): number | undefined {
  const range = panelHandles[side];
  // The left panel grows to the right; the right panel grows to the left.
  const grow = side === "left" ? "ArrowRight" : "ArrowLeft";
  const shrink = side === "left" ? "ArrowLeft" : "ArrowRight";
  if (key === grow) return clamp(width + handleKeyStep, range.min, range.max);
  if (key === shrink) return clamp(width - handleKeyStep, range.min, range.max);
  if (key === "Home") return range.default;
  return undefined;
}

export interface FlowInput {
  readonly studioWidth: number;
  /** The grid gap from the style; undefined or not a number uses the default. */
  readonly gap?: number;
  readonly leftOpen: boolean;
  readonly rightOpen: boolean;
}

export interface FlowDecision {
  readonly leftFlows: boolean;
  readonly rightFlows: boolean;
}

/**
 * A panel flows beside the main layout only when the main layout keeps its minimum width at the
 * panels' smallest sizes; otherwise it overlays the main layout.
 */
export function panelFlow(input: FlowInput): FlowDecision {
  const gap = input.gap !== undefined && Number.isFinite(input.gap) ? input.gap : defaultGridGap;
  const leftSpace = panelHandles.left.min + gap;
  const rightSpace = panelHandles.right.min + gap;
  const rightFlows =
    !input.rightOpen ||
    input.studioWidth - (input.leftOpen ? leftSpace : 0) - rightSpace >= mainLayoutMinimum;
  const leftFlows =
    !input.leftOpen ||
    input.studioWidth - leftSpace - (input.rightOpen && rightFlows ? rightSpace : 0) >=
      mainLayoutMinimum;
  return { leftFlows, rightFlows };
}

export const tabWidthRange = { min: 110, max: 250 } as const;
export const tabScrollButtonsWidth = 64;

export interface TabStripLayout {
  readonly tabWidth: number;
  /** The strip scrolls with its two buttons when the tabs do not fit at their narrowest. */
  readonly scrolls: boolean;
  /** Room left for the tabs themselves. */
  readonly viewportWidth: number;
}

export function tabStripLayout(stripWidth: number, tabCount: number): TabStripLayout {
  const width = Math.max(0, stripWidth);
  if (tabCount <= 0) return { tabWidth: tabWidthRange.max, scrolls: false, viewportWidth: width };
  const scrolls = tabCount * tabWidthRange.min > width;
  if (scrolls) {
    return {
      tabWidth: tabWidthRange.min,
      scrolls,
      viewportWidth: Math.max(0, width - tabScrollButtonsWidth),
    };
  }
  const tabWidth = clamp(width / tabCount, tabWidthRange.min, tabWidthRange.max);
  return { tabWidth, scrolls, viewportWidth: width };
}

export type ResizeDirection =
  "North" | "South" | "East" | "West" | "NorthEast" | "NorthWest" | "SouthEast" | "SouthWest";

export const resizeGrip = 7;
export const screenEdgeReach = 16;

export interface EdgeProbe {
  /** Pointer position inside the window, in CSS pixels. */
  readonly x: number;
  readonly y: number;
  readonly windowWidth: number;
  readonly windowHeight: number;
  /** The window's position and the screen's size, in the same units. */
  readonly windowLeft: number;
  readonly windowTop: number;
  readonly screenWidth: number;
  readonly screenHeight: number;
}

/**
 * Pressing near a window edge that sits close to the screen edge resizes instead of dragging:
 * without a title bar, that is the only grip the writer has on a window pushed to the side.
 */
export function resizeDirectionAt(probe: EdgeProbe): ResizeDirection | null {
  const nearScreen = {
    west: probe.windowLeft <= screenEdgeReach,
    north: probe.windowTop <= screenEdgeReach,
    east: probe.screenWidth - (probe.windowLeft + probe.windowWidth) <= screenEdgeReach,
    south: probe.screenHeight - (probe.windowTop + probe.windowHeight) <= screenEdgeReach,
  };
  const west = nearScreen.west && probe.x <= resizeGrip;
  const east = nearScreen.east && probe.windowWidth - probe.x <= resizeGrip;
  const north = nearScreen.north && probe.y <= resizeGrip;
  const south = nearScreen.south && probe.windowHeight - probe.y <= resizeGrip;
  const vertical = north ? "North" : south ? "South" : "";
  const horizontal = west ? "West" : east ? "East" : "";
  const name = `${vertical}${horizontal}`;
  return name === "" ? null : (name as ResizeDirection);
}

/** The rail's glass-density slider runs 0..1000 and reads the inverse of the density. */
export function densitySliderValue(density: number): number {
  return Math.round(1000 * (1 - clamp(density, 0, 1)));
}

export function densityFromSlider(value: number): number {
  return clamp(1 - value / 1000, 0, 1);
}

export function densityPercent(density: number): number {
  return Math.round(100 * (1 - clamp(density, 0, 1)));
}
