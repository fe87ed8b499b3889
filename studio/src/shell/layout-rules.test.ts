import { describe, expect, it } from "vitest";
import {
  densityFromSlider,
  densityPercent,
  densitySliderValue,
  draggedWidth,
  keyedWidth,
  panelFlow,
  resizeDirectionAt,
  tabStripLayout,
} from "./layout-rules";

describe("flow or overlay", () => {
  it.each([
    // width, gap, left open, right open, left flows, right flows
    // 900 − 212 − 272 < 560: the right panel overlays; it then takes no room from the left one.
    [900, 12, true, true, true, false],
    [1044, 12, true, true, true, true], // exactly 560 left for the main layout
    [1043, 12, true, true, true, false],
    [770, 12, true, true, false, false], // 770 − 212 < 560: both overlay
    [900, 12, false, true, true, true], // 900 − 272 ≥ 560
    [900, 12, true, false, true, true], // 900 − 212 ≥ 560
    [760, 12, true, false, false, true],
    [1000, undefined, true, true, true, false],
    [1044, undefined, true, true, true, true], // no gap from the style counts as 12
    [1100, 40, true, true, true, true], // 1100 − 240 − 300 = 560
    [1099, 40, true, true, true, false],
    [700, 12, false, false, true, true],
  ] as const)(
    "at width %i with gap %s (left %s, right %s)",
    (width, gap, leftOpen, rightOpen, leftFlows, rightFlows) => {
      expect(panelFlow({ studioWidth: width, gap, leftOpen, rightOpen })).toEqual({
        leftFlows,
        rightFlows,
      });
    },
  );
});

describe("panel handles", () => {
  it.each([
    ["left", 240, 100, 1, 340],
    ["left", 240, 100, 1.25, 320],
    ["left", 240, 500, 1, 400],
    ["left", 240, -100, 1, 200],
    ["right", 300, 200, 1, 460],
    ["right", 300, -90, 0.9, 260],
  ] as const)(
    "drags the %s panel from %i by %i at scale %s to %i",
    (side, start, delta, scale, width) => {
      expect(draggedWidth(side, start, delta, scale)).toBe(width);
    },
  );

  it.each([
    ["left", 240, "ArrowRight", 256],
    ["left", 240, "ArrowLeft", 224],
    ["left", 398, "ArrowRight", 400],
    ["left", 333, "Home", 240],
    ["right", 300, "ArrowLeft", 316],
    ["right", 270, "ArrowRight", 260],
    ["right", 400, "Home", 300],
    ["right", 300, "Enter", undefined],
  ] as const)("keys the %s panel from %i with %s to %s", (side, width, key, expected) => {
    expect(keyedWidth(side, width, key)).toBe(expected);
  });
});

describe("the tab strip", () => {
  it.each([
    [1000, 2, 250, false],
    [1000, 5, 200, false],
    [1000, 9, 111.11111111111111, false],
    [1000, 10, 110, true],
    [300, 1, 250, false],
    [100, 1, 110, true],
  ])(
    "a strip %i wide with %i tabs gives tabs %s wide (scrolls %s)",
    (width, count, tabWidth, scrolls) => {
      const layout = tabStripLayout(width, count);
      expect(layout.tabWidth).toBeCloseTo(tabWidth);
      expect(layout.scrolls).toBe(scrolls);
      expect(layout.viewportWidth).toBe(scrolls ? width - 64 : width);
    },
  );
});

describe("window edges from the rail", () => {
  const base = {
    windowWidth: 1280,
    windowHeight: 800,
    windowLeft: 0,
    windowTop: 0,
    screenWidth: 1920,
    screenHeight: 1080,
  };
  it.each([
    [3, 400, base, "West"],
    [3, 3, base, "NorthWest"],
    [40, 300, base, null], // inside the rail, away from an edge: a drag, not a resize
    [40, 5, base, "North"],
    [8, 400, base, null],
    [3, 400, { ...base, windowLeft: 200 }, null], // the window edge is far from the screen edge
    [3, 797, { ...base, windowTop: 280 }, "SouthWest"],
    [1278, 400, { ...base, windowLeft: 640 }, "East"],
  ] as const)("pressing at (%i, %i) gives %s", (x, y, window, direction) => {
    expect(resizeDirectionAt({ x, y, ...window })).toBe(direction);
  });
});

describe("the glass density slider", () => {
  it.each([
    [1, 0, 0],
    [0, 1000, 100],
    [0.5, 500, 50],
    [0.25, 750, 75],
  ])("density %s sits at %i and reads %i%%", (density, value, percent) => {
    expect(densitySliderValue(density)).toBe(value);
    expect(densityPercent(density)).toBe(percent);
    expect(densityFromSlider(value)).toBeCloseTo(density);
  });
});
