import { describe, expect, it } from "vitest";
import { readQuarryBlock, writeQuarryBlock } from "./block-source";
import type { QuarryItem } from "./records";

const item: QuarryItem = {
  quarryKey: "q-1",
  title: "Salt roads",
  summary: "How salt moved.",
  depth: { key: "d", label: "Deep" },
  type: { key: "t", label: "Topic" },
  subject: null,
  submenu: null,
};

describe("the Quarry block's source", () => {
  it("reads the saved fields and ignores unusable ones", () => {
    const block = readQuarryBlock(
      '```tavo-quarry\n{"quarry":{"title":"no key"},"mode":"deep","minutes":45,"entrance":"subject","url":"javascript:x"}\n```',
    );
    expect(block?.start).toEqual({ item: null, mode: "deep", minutes: 45, entrance: "subject" });
    expect(block?.url).toBeNull();
    expect(readQuarryBlock('```tavo-quarry\n{"url":"https://a.example/q"}\n```')?.url).toBe(
      "https://a.example/q",
    );
  });

  it.each(["```tavo-quarry\n[]\n```", "```tavo-quarry\n{\n```", "```tavo-quarry"])(
    "refuses %j",
    (source) => {
      expect(readQuarryBlock(source)).toBeNull();
      expect(
        writeQuarryBlock(source, { item, mode: "spot", minutes: 3, entrance: "surprise" }),
      ).toBeNull();
    },
  );

  it("writes back with two-space indentation, keeping the fence and other fields", () => {
    const written = writeQuarryBlock(
      '````tavo-quarry\n{"cardDescription":"Mine","mode":"deep"}\n````',
      {
        item,
        mode: "spot",
        minutes: 4,
        entrance: "surprise",
      },
    );
    const body = {
      cardDescription: "Mine",
      mode: "spot",
      quarry: item,
      description: "Salt roads: How salt moved.",
      minutes: 4,
      entrance: "surprise",
    };
    expect(written).toBe(`\`\`\`\`tavo-quarry\n${JSON.stringify(body, null, 2)}\n\`\`\`\``);
    expect(readQuarryBlock(written ?? "")?.start.item).toEqual(item);
  });
});
