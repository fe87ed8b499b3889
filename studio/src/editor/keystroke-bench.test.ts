import { describe, expect, it } from "vitest";
import { EditorBuffer } from "./editor-buffer";
import { benchDocument, typingLine } from "./keystroke-bench";
import { scanText } from "./scan/block-scan";

describe("the measured document", () => {
  it.each([100, 10000])("has exactly %i lines and opens as written", (lines) => {
    const text = benchDocument(lines);
    const buffer = new EditorBuffer({ text });
    expect(buffer.state.doc.lines).toBe(lines + 1);
    expect(buffer.text).toBe(text);
  });

  it("is full of blocks the surface draws, and is typed into on a prose line", () => {
    const text = benchDocument(10000);
    const kinds = new Set(scanText(text).map((block) => block.kind));
    expect([...kinds].sort()).toEqual(["callout", "code", "math", "media", "table"]);
    expect(scanText(text).length).toBeGreaterThan(2000);
    const line = typingLine(text);
    expect(Math.abs(line - 5000)).toBeLessThan(30);
    expect(text.split("\n")[line - 1]).toMatch(/^Line \d+ /);
  });

  it("has no drawn blocks in its plain form, and as many lines", () => {
    const text = benchDocument(1000, false);
    expect(scanText(text)).toEqual([]);
    expect(text.split("\n")).toHaveLength(1001);
  });
});
