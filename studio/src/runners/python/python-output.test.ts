import { describe, expect, it } from "vitest";
import { pythonTexts } from "../messages";
import { clampOutputLimit, failedText, finishedText, OutputBuffer } from "./python-output";

function buffered(limit: number, ...chunks: string[]): OutputBuffer {
  const buffer = new OutputBuffer(limit);
  for (const chunk of chunks) buffer.append(chunk);
  return buffer;
}

const marker = pythonTexts.truncated;

describe("a Python run's output", () => {
  it.each([
    [Number.NaN, 32768],
    [10, 128],
    [1000.7, 1000],
    [1e9, 32768],
  ])("holds the limit %s at %s", (requested, limit) => {
    expect(clampOutputLimit(requested)).toBe(limit);
  });

  it.each([
    ["nothing at all", [], "", pythonTexts.noOutput],
    ["printed lines only", ["2\n"], "", "2\n"],
    ["a final value only", [], "42", "42"],
    ["printed lines, then the value", ["a\n", "b\n"], "'x'", "a\nb\n'x'"],
    ["output without a line end, then the value", ["partial"], "3", "partial\n3"],
  ])("finishes with %s", (_name, chunks, value, text) => {
    expect(finishedText(buffered(200, ...chunks), value, 200)).toBe(text);
  });

  it.each([
    ["printing past the limit", ["x".repeat(150)], ""],
    ["a value that does not fit after the output", ["y".repeat(120) + "\n"], "z".repeat(40)],
    ["many small writes", Array.from({ length: 300 }, () => "ab"), ""],
  ])("marks %s as truncated and stays within the limit", (_name, chunks, value) => {
    const text = finishedText(buffered(128, ...chunks), value, 128);
    expect(text.length).toBeLessThanOrEqual(128);
    expect(text.endsWith(`\n${marker}`)).toBe(true);
    expect(text.length).toBe(128);
  });

  it("keeps stdout and stderr in the order they were written, up to the limit", () => {
    const buffer = buffered(10, "out1 ", "err1 ", "out2 ");
    expect(buffer.output).toBe("out1 err1 ");
    expect(buffer.truncated).toBe(true);
    expect(buffered(10, "exactly 10").truncated).toBe(false);
  });

  it.each([
    [
      "with output so far",
      ["step 1\n"],
      "Traceback...\nValueError: no",
      "step 1\nTraceback...\nValueError: no",
    ],
    ["without output", [], "NameError: x", "NameError: x"],
    ["after output without a line end", ["a"], "E", "a\nE"],
  ])("fails %s", (_name, chunks, message, text) => {
    expect(failedText(buffered(200, ...chunks), message, 200)).toBe(text);
  });

  it("cuts a failure to the limit", () => {
    expect(failedText(buffered(128, "o".repeat(100)), "e".repeat(100), 128)).toHaveLength(128);
  });
});
