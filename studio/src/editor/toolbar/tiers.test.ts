import { describe, expect, it } from "vitest";
import { groupPresentation, toolbarGroups, toolbarTier, type ToolbarTier } from "./tiers";

describe("toolbarTier", () => {
  it.each<[number, ToolbarTier]>([
    [1400, "full"],
    [900, "full"],
    [899.5, "compact"],
    [832, "compact"],
    [831, "condensed"],
    [536, "condensed"],
    [535, "minimal"],
    [480, "minimal"],
    [479, "essential"],
    [0, "essential"],
  ])("%d pixels is %s", (width, tier) => {
    expect(toolbarTier(width)).toBe(tier);
  });
});

describe("groupPresentation", () => {
  // One row per tier: the presentation of every group in the toolbar's order.
  const row = (tier: ToolbarTier) =>
    Object.fromEntries(toolbarGroups.map((group) => [group, groupPresentation(group, tier)]));
  it.each<[ToolbarTier, Record<string, string>]>([
    [
      "full",
      {
        "block-style": "labelled",
        inline: "labelled",
        link: "labelled",
        lists: "labelled",
        insert: "labelled",
        review: "labelled",
        output: "labelled",
        view: "labelled",
        focus: "labelled",
      },
    ],
    [
      "compact",
      {
        "block-style": "labelled",
        inline: "labelled",
        link: "icons",
        lists: "labelled",
        insert: "labelled",
        review: "icons",
        output: "labelled",
        view: "labelled",
        focus: "labelled",
      },
    ],
    [
      "condensed",
      {
        "block-style": "menu",
        inline: "labelled",
        link: "icons",
        lists: "labelled",
        insert: "labelled",
        review: "icons",
        output: "labelled",
        view: "menu",
        focus: "labelled",
      },
    ],
    [
      "minimal",
      {
        "block-style": "menu",
        inline: "labelled",
        link: "icons",
        lists: "labelled",
        insert: "labelled",
        review: "icons",
        output: "overflow",
        view: "overflow",
        focus: "overflow",
      },
    ],
    [
      "essential",
      {
        "block-style": "menu",
        inline: "labelled",
        link: "overflow",
        lists: "overflow",
        insert: "labelled",
        review: "overflow",
        output: "overflow",
        view: "overflow",
        focus: "overflow",
      },
    ],
  ])("%s", (tier, expected) => {
    expect(row(tier)).toEqual(expected);
  });
});
