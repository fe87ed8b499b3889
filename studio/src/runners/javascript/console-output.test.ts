import { describe, expect, it } from "vitest";
import { ConsoleOutput } from "./console-output";
import { maxConsoleCalls } from "./serialise-limits";

describe("ConsoleOutput", () => {
  it("counts line breaks between lines against the budget", () => {
    const output = new ConsoleOutput(10);
    expect(output.accept("line", "abc", false)).toBe(7);
    expect(output.accept("line", "de", false)).toBe(4);
    expect(output.lines).toEqual(["abc", "de"]);
    expect(output.overflow).toBe(false);
    expect(output.shortened).toBe(false);
  });

  it("cuts the line that passes the budget and marks an overflow", () => {
    const output = new ConsoleOutput(10);
    output.accept("line", "abcdef", false);
    expect(output.accept("line", "ghijkl", false)).toBe(0);
    expect(output.lines).toEqual(["abcdef", "ghi"]);
    expect(output.lines.join("\n")).toHaveLength(10);
    expect(output.overflow).toBe(true);
    expect(output.shortened).toBe(true);
  });

  it("ignores calls past the limit and counts the output as shortened", () => {
    const output = new ConsoleOutput(32768);
    for (let i = 0; i < maxConsoleCalls + 20; i += 1) output.accept("line", String(i), false);
    expect(output.lines).toHaveLength(maxConsoleCalls);
    expect(output.lines.at(-1)).toBe(String(maxConsoleCalls - 1));
    expect(output.shortened).toBe(true);
    expect(output.overflow).toBe(false);
  });

  it("keeps the last table value apart from the lines", () => {
    const output = new ConsoleOutput(100);
    output.accept("table", "[1]", false);
    output.accept("table", '[{"a":2}]', true);
    expect(output.tableJson).toBe('[{"a":2}]');
    expect(output.lines).toEqual([]);
    expect(output.remaining()).toBe(100);
    expect(output.shortened).toBe(true);
  });
});
