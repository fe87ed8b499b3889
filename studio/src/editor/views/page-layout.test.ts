import { describe, expect, it } from "vitest";
import { layoutPages, pageBreakHeight, pageScale, pagesHeight } from "./page-layout";

const blocks = (...heights: number[]) => heights.map((height, i) => ({ pos: i * 10, height }));

describe("page scale", () => {
  it.each([
    [2000, 1],
    [826, 1],
    [500, (500 - 32) / 794],
    [100, 0.2],
    [0, 0.2],
  ])("a container %i wide scales the page by %f", (width, scale) => {
    expect(pageScale(width)).toBeCloseTo(scale, 10);
  });
});

describe("page breaks", () => {
  it("starts a new page with the block that would cross the text height", () => {
    const layout = layoutPages(blocks(400, 500, 40, 900, 31), 5);
    expect(layout).toEqual({
      status: "laid",
      breaks: [
        { pos: 20, remainder: 31 },
        { pos: 30, remainder: 931 - 40 },
      ],
      height: pagesHeight(2),
    });
  });

  it("fills a page exactly without a break", () => {
    expect(layoutPages(blocks(431, 500), 2)).toMatchObject({ breaks: [] });
    expect(layoutPages(blocks(431, 501), 2)).toMatchObject({ breaks: [{ pos: 10 }] });
  });

  it("shows whole pages and the gaps between them", () => {
    expect(pagesHeight(0)).toBe(1123);
    expect(pagesHeight(2)).toBe(1123 * 3 + 24 * 2);
    expect(pageBreakHeight(31)).toBe(216 + 31);
  });

  it.each([
    ["more than 10000 lines", blocks(20), 10001, "long"],
    ["a block taller than a page", blocks(20, 932, 20), 3, "tall"],
  ])("pauses for %s", (_name, laid, lines, reason) => {
    expect(layoutPages(laid, lines)).toEqual({ status: "paused", reason });
  });

  it("lays out exactly 10000 lines", () => {
    expect(layoutPages(blocks(20), 10000).status).toBe("laid");
  });
});
