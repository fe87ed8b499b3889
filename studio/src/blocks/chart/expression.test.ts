import { describe, expect, it } from "vitest";
import {
  checkDomain,
  defaultDomain,
  evaluateExpression,
  parseExpression,
  sampleExpression,
} from "./expression";
import { expressionTexts } from "./messages";

function valueAt(text: string, x: number): number {
  const parsed = parseExpression(text);
  if (!parsed.ok) throw new Error(`${text}: ${parsed.message}`);
  return evaluateExpression(parsed.expression, x);
}

function refusal(text: string): string | null {
  const parsed = parseExpression(text);
  return parsed.ok ? null : parsed.message;
}

describe("function expressions", () => {
  it.each([
    ["1 + 2 * 3", 0, 7],
    ["(1 + 2) * 3", 0, 9],
    ["2^3^2", 0, 512],
    ["2 * 3 ^ 2", 0, 18],
    ["-x^2", 3, -9],
    ["2^-1", 0, 0.5],
    ["--x", 4, 4],
    ["+x - -1", 2, 3],
    ["8 / 2 / 2", 0, 2],
    ["10 - 4 - 3", 0, 3],
    ["1.5e2 + .5 + 2E-1", 0, 150.7],
    ["sin(pi / 2) + cos(0)", 0, 2],
    ["sqrt(abs(x))", -16, 4],
    ["log(e) + exp(0)", 0, 2],
    ["floor(x) + ceil(x)", 1.5, 3],
    ["tan(0)", 0, 0],
    ["3 \u2212 x", 1, 2],
  ])("%s at x = %d is %d", (text, x, expected) => {
    expect(valueAt(text, x)).toBeCloseTo(expected, 10);
  });

  it.each([
    ["", expressionTexts.length],
    ["   ", expressionTexts.length],
    ["x".padEnd(513, " "), expressionTexts.length],
    ["2x", expressionTexts.arithmetic],
    ["2 x", expressionTexts.arithmetic],
    ["2(x + 1)", expressionTexts.arithmetic],
    ["x(2)", expressionTexts.arithmetic],
    ["1 +", expressionTexts.arithmetic],
    ["* x", expressionTexts.arithmetic],
    ["x)", expressionTexts.arithmetic],
    ["()", expressionTexts.arithmetic],
    ["(2x)", expressionTexts.arithmetic],
    ["2e", expressionTexts.arithmetic],
    ["(x + 1", expressionTexts.closeParentheses],
    ["((x)", expressionTexts.closeParentheses],
    ["sin(x", expressionTexts.closeFunction],
    ["cos(sin(x)", expressionTexts.closeFunction],
    ["sin x", expressionTexts.useFunction("sin")],
    ["sqrt", expressionTexts.useFunction("sqrt")],
    ["log()", expressionTexts.useFunction("log")],
    ["y + 1", expressionTexts.unknownName],
    ["sinh(x)", expressionTexts.unknownName],
    ["X", expressionTexts.unknownName],
    ["x % 2", expressionTexts.unknownName],
    ["constructor(x)", expressionTexts.unknownName],
    [`${"(".repeat(33)}x${")".repeat(33)}`, expressionTexts.tooComplex],
    [`${"sin(".repeat(33)}x${")".repeat(33)}`, expressionTexts.tooComplex],
    [Array(129).fill("x").join("+"), expressionTexts.tooComplex],
    ["-".repeat(300) + "x", expressionTexts.tooComplex],
  ])("%j is refused with %s", (text, message) => {
    expect(refusal(text)).toBe(message);
  });

  it("accepts the limits themselves", () => {
    expect(refusal(`${"(".repeat(32)}x${")".repeat(32)}`)).toBeNull();
    // 128 operands and 127 operators: 255 steps.
    expect(refusal(Array(128).fill("x").join("+"))).toBeNull();
    expect(refusal("1+".repeat(255) + "1")).toBe(expressionTexts.tooComplex);
    expect(refusal(`x${" ".repeat(511)}`)).toBeNull();
  });
});

describe("domains and sampling", () => {
  it.each([
    [-1, 1, 2, true],
    [-1_000_000, 1_000_000, 512, true],
    [1, 1, 10, false],
    [2, 1, 10, false],
    [-1_000_001, 0, 10, false],
    [0, 1_000_001, 10, false],
    [0, 1, 1, false],
    [0, 1, 513, false],
    [0, 1, 2.5, false],
    [Number.NaN, 1, 10, false],
    [0, Number.POSITIVE_INFINITY, 10, false],
    ["0", 1, 10, false],
  ])("domain %s to %s with %s samples: %s", (min, max, samples, ok) => {
    const checked = checkDomain(min, max, samples);
    expect(checked.ok).toBe(ok);
    if (!checked.ok) expect(checked.message).toBe(expressionTexts.domain);
  });

  it("samples evenly with both ends included", () => {
    const parsed = parseExpression("2 * x");
    if (!parsed.ok) throw new Error(parsed.message);
    const sampled = sampleExpression(parsed.expression, { min: -1, max: 1, samples: 5 });
    expect(sampled).toEqual({
      ok: true,
      xValues: [-1, -0.5, 0, 0.5, 1],
      values: [-2, -1, 0, 1, 2],
    });
    const standard = sampleExpression(parsed.expression, defaultDomain);
    if (!standard.ok) throw new Error(standard.message);
    expect(standard.xValues).toHaveLength(128);
    expect(standard.xValues[0]).toBe(-6.28);
    expect(standard.xValues[127]).toBe(6.28);
  });

  it.each([
    ["1 / x", { min: -1, max: 1, samples: 3 }],
    ["sqrt(x)", { min: -1, max: 1, samples: 2 }],
    ["log(x)", { min: 0, max: 1, samples: 2 }],
    ["exp(x)", { min: 0, max: 100, samples: 2 }],
    ["x ^ 3", { min: 0, max: 10001, samples: 2 }],
  ])("%s over %j leaves the allowed range", (text, domain) => {
    const parsed = parseExpression(text);
    if (!parsed.ok) throw new Error(parsed.message);
    expect(sampleExpression(parsed.expression, domain)).toEqual({
      ok: false,
      message: expressionTexts.range,
    });
  });

  it("keeps a value of exactly one trillion", () => {
    const parsed = parseExpression("x ^ 3");
    if (!parsed.ok) throw new Error(parsed.message);
    expect(sampleExpression(parsed.expression, { min: 0, max: 10000, samples: 2 }).ok).toBe(true);
  });
});
