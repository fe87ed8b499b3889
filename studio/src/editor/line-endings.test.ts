import { describe, expect, it } from "vitest";
import { dominantEnding, joinString, splitLineBreaks } from "./line-endings";

describe("the dominant line ending", () => {
  it.each([
    ["no break at all", "one line", "\n"],
    ["only LF", "a\nb\n", "\n"],
    ["only CRLF", "a\r\nb\r\n", "\r\n"],
    ["CRLF and LF equally often", "a\r\nb\nc", "\r\n"],
    ["more LF than CRLF", "a\r\nb\nc\n", "\n"],
    ["more CRLF than LF", "a\r\nb\r\nc\n", "\r\n"],
    ["bare CR never dominates", "a\rb\rc\n", "\n"],
  ])("%s", (_name, text, expected) => {
    expect(dominantEnding(text)).toBe(expected);
  });
});

describe("splitting and joining a file", () => {
  it.each([
    ["empty", ""],
    ["no trailing break", "# Title\nText"],
    ["CRLF throughout", "---\r\ntavo_id: x\r\n---\r\n\r\n# T\r\n"],
    ["CRLF with one stray LF", "a\r\nb\nc\r\nd\r\n"],
    ["LF with one stray CRLF", "a\nb\r\nc\n"],
    ["a bare CR", "a\rb\nc\n"],
    ["CR before CRLF", "a\r\r\nb\r\n"],
    ["only breaks", "\r\n\n\r\n"],
    ["byte-order mark", "\uFEFF# Title\r\n"],
  ])("%s round-trips byte for byte", (_name, text) => {
    const split = splitLineBreaks(text);
    expect(split.content.includes("\r")).toBe(false);
    expect(joinString(split.content, split.lineEnding, split.oddBreaks)).toBe(text);
  });

  it("records only the breaks that differ from the dominant one", () => {
    const split = splitLineBreaks("a\r\nb\nc\r\nd");
    expect(split.content).toBe("a\nb\nc\nd");
    expect(split.lineEnding).toBe("\r\n");
    expect(split.oddBreaks).toEqual([{ pos: 3, text: "\n" }]);
  });
});
