import { describe, expect, it } from "vitest";
import { EditorBuffer } from "./editor-buffer";
import { benchDocument } from "./keystroke-bench";

describe("the measured document", () => {
  it.each([100, 10000])("has exactly %i lines and opens as written", (lines) => {
    const text = benchDocument(lines);
    const buffer = new EditorBuffer({ text });
    expect(buffer.state.doc.lines).toBe(lines + 1);
    expect(buffer.text).toBe(text);
  });
});
