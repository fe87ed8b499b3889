import { describe, expect, it } from "vitest";
import { parseMathBlock, writeMathBlock, type MathBlock } from "./math-source";

function parsed(source: string): MathBlock {
  const result = parseMathBlock(source);
  if (!result.ok) throw new Error(result.reason);
  return result.block;
}

const jsonBlock = [
  "```tavo-math",
  "{",
  '  "latex": "E = mc^2",',
  '  "description": "Mass-energy equivalence",',
  '  "definitions": [',
  '    { "symbol": "E", "meaning": "energy" },',
  '    { "symbol": "m" },',
  '    { "meaning": "orphan" },',
  '    { "symbol": "c", "meaning": "speed of light" }',
  "  ],",
  '  "suggestion": { "latex": "E = m c^{2}", "explanation": "Group the exponent." },',
  '  "source": "notes"',
  "}",
  "```",
].join("\n");

describe("reading a math block", () => {
  it("reads plain TeX between $$ lines and in a fence", () => {
    expect(parsed("$$\n  a^2 + b^2 = c^2 \n$$")).toMatchObject({
      form: "plain",
      latex: "a^2 + b^2 = c^2",
      wrapper: { kind: "dollars" },
    });
    expect(parsed("~~~latex\n\\frac{1}{2}\n~~~")).toMatchObject({
      form: "plain",
      latex: "\\frac{1}{2}",
      wrapper: { kind: "fence", open: "~~~latex", close: "~~~" },
    });
    expect(parsed("$$\n$$")).toMatchObject({ form: "plain", latex: "" });
  });

  it("reads the JSON form, dropping definitions that lack a symbol or a meaning", () => {
    const block = parsed(jsonBlock);
    expect(block).toMatchObject({
      form: "json",
      latex: "E = mc^2",
      description: "Mass-energy equivalence",
      definitions: [
        { symbol: "E", meaning: "energy" },
        { symbol: "c", meaning: "speed of light" },
      ],
      suggestion: { latex: "E = m c^{2}", explanation: "Group the exponent." },
    });
  });

  it("ignores a suggestion without TeX and treats braces that are not JSON as TeX", () => {
    const block = parsed('$$\n{"latex": "x", "suggestion": {"explanation": "why"}}\n$$');
    expect(block.form === "json" && block.suggestion).toBeUndefined();
    expect(parsed("$$\n{a \\over b}\n$$")).toMatchObject({ form: "plain", latex: "{a \\over b}" });
  });

  it("refuses a JSON object without text TeX and a block that is not display math", () => {
    expect(parseMathBlock('```math\n{"latex": 3}\n```').ok).toBe(false);
    expect(parseMathBlock("$$ x $$").ok).toBe(false);
  });
});

describe("writing a math block back", () => {
  it("rewrites JSON with two-space indentation, keeping other fields in place", () => {
    const written = writeMathBlock(parsed(jsonBlock), { latex: "E = mc^3" });
    expect(written.ok).toBe(true);
    if (!written.ok) return;
    const lines = written.source.split("\n");
    expect(lines[0]).toBe("```tavo-math");
    expect(lines[1]).toBe("{");
    expect(lines[2]).toBe('  "latex": "E = mc^3",');
    expect(lines.at(-1)).toBe("```");
    const body = JSON.parse(lines.slice(1, -1).join("\n"));
    expect(Object.keys(body)).toEqual([
      "latex",
      "description",
      "definitions",
      "suggestion",
      "source",
    ]);
    // Definitions are written back as stored, incomplete ones included.
    expect(body.definitions).toHaveLength(4);
  });

  it("removes the suggestion once it is settled", () => {
    const written = writeMathBlock(parsed(jsonBlock), {
      latex: "E = m c^{2}",
      settleSuggestion: true,
    });
    expect(written.ok && JSON.parse(written.source.split("\n").slice(1, -1).join("\n"))).toEqual({
      latex: "E = m c^{2}",
      description: "Mass-energy equivalence",
      definitions: expect.any(Array),
      source: "notes",
    });
  });

  it.each([
    ["$$\nx\n$$", "  y = 2x  ", "$$\ny = 2x\n$$"],
    [" $$\nx\n$$ ", "y", " $$\ny\n$$ "],
    ["```math\nx\n```", "\\sqrt{2}", "```math\n\\sqrt{2}\n```"],
    ["$$\nx\n$$", "", "$$\n$$"],
    ["````latex\nx\n````", "a\n```\nb", "````latex\na\n```\nb\n````"],
  ])("writes %j with %j as %j", (source, latex, expected) => {
    expect(writeMathBlock(parsed(source), { latex })).toEqual({ ok: true, source: expected });
  });

  it.each([
    ["$$\nx\n$$", "a\n$$\nb"],
    ["$$\nx\n$$", "a\n\nb"],
    ["```math\nx\n```", "a\n```\nb"],
    ["~~~math\nx\n~~~", "a\n~~~~\nb"],
  ])("refuses TeX that would end %j early: %j", (source, latex) => {
    expect(writeMathBlock(parsed(source), { latex })).toEqual({ ok: false });
  });
});
