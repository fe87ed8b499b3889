// Function expressions of chart series: a small arithmetic language over x, read by a recursive
// descent parser with hard limits on length, size and nesting, and sampled over a domain. The
// grammar, from loosest to tightest binding:
//   sum     := product (("+" | "-") product)*
//   product := unary (("*" | "/") unary)*
//   unary   := ("+" | "-") unary | power
//   power   := primary ("^" unary)?            (right-associative: 2^3^2 is 2^(3^2))
//   primary := number | "x" | "pi" | "e" | name "(" sum ")" | "(" sum ")"
// so -x^2 is -(x^2) and 2^-1 is one half. Every refusal names what the writer should change.

import { expressionTexts } from "./messages";

export const maxExpressionLength = 512;
/** Nodes one expression may build; a bound on evaluation time as much as on parsing. */
export const maxParseSteps = 256;
/** Parentheses, of groups and of function calls, nested inside one another. */
export const maxNesting = 32;

const functions = {
  sin: Math.sin,
  cos: Math.cos,
  tan: Math.tan,
  sqrt: Math.sqrt,
  abs: Math.abs,
  log: Math.log,
  exp: Math.exp,
  floor: Math.floor,
  ceil: Math.ceil,
} as const;
type FunctionName = keyof typeof functions;

const constants = { pi: Math.PI, e: Math.E } as const;

export type Expression =
  | { readonly op: "number"; readonly value: number }
  | { readonly op: "x" }
  | { readonly op: "negate"; readonly operand: Expression }
  | { readonly op: "call"; readonly name: FunctionName; readonly argument: Expression }
  | {
      readonly op: "+" | "-" | "*" | "/" | "^";
      readonly left: Expression;
      readonly right: Expression;
    };

export type ExpressionParse = { ok: true; expression: Expression } | { ok: false; message: string };

type Token =
  | { kind: "number"; value: number }
  | { kind: "name"; name: string }
  | { kind: "symbol"; symbol: string }
  | { kind: "end" };

const numberPattern = /^(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;
const namePattern = /^[A-Za-z_][A-Za-z0-9_]*/;
const symbols = new Set(["+", "-", "*", "/", "^", "(", ")"]);

/** Raised inside the parser and turned into a refusal at its edge. */
class Refusal {
  constructor(readonly message: string) {}
}

function tokenize(text: string): Token[] {
  const tokens: Token[] = [];
  let at = 0;
  while (at < text.length) {
    const rest = text.slice(at);
    const space = /^\s+/.exec(rest);
    if (space !== null) {
      at += space[0].length;
      continue;
    }
    const number = numberPattern.exec(rest);
    if (number !== null) {
      tokens.push({ kind: "number", value: Number(number[0]) });
      at += number[0].length;
      continue;
    }
    const name = namePattern.exec(rest);
    if (name !== null) {
      tokens.push({ kind: "name", name: name[0] });
      at += name[0].length;
      continue;
    }
    // The minus sign as typeset is read as the hyphen-minus writers mean by it.
    const symbol = rest[0] === "\u2212" ? "-" : (rest[0] ?? "");
    if (!symbols.has(symbol)) throw new Refusal(expressionTexts.unknownName);
    tokens.push({ kind: "symbol", symbol });
    at += 1;
  }
  tokens.push({ kind: "end" });
  return tokens;
}

class Parser {
  private at = 0;
  private steps = 0;
  private depth = 0;

  constructor(private readonly tokens: readonly Token[]) {}

  parse(): Expression {
    const expression = this.sum();
    // Anything left over is an operand without an operator before it, as in "2x" or "2(x)".
    if (this.peek().kind !== "end") throw new Refusal(expressionTexts.arithmetic);
    return expression;
  }

  private peek(): Token {
    return this.tokens[this.at] ?? { kind: "end" };
  }

  private isSymbol(symbol: string): boolean {
    const token = this.peek();
    return token.kind === "symbol" && token.symbol === symbol;
  }

  private step(): void {
    this.steps += 1;
    if (this.steps > maxParseSteps) throw new Refusal(expressionTexts.tooComplex);
  }

  private node<T extends Expression>(node: T): T {
    this.step();
    return node;
  }

  private sum(): Expression {
    let left = this.product();
    while (this.isSymbol("+") || this.isSymbol("-")) {
      const op = this.isSymbol("+") ? "+" : "-";
      this.at += 1;
      left = this.node({ op, left, right: this.product() });
    }
    return left;
  }

  private product(): Expression {
    let left = this.unary();
    while (this.isSymbol("*") || this.isSymbol("/")) {
      const op = this.isSymbol("*") ? "*" : "/";
      this.at += 1;
      left = this.node({ op, left, right: this.unary() });
    }
    return left;
  }

  private unary(): Expression {
    if (this.isSymbol("+") || this.isSymbol("-")) {
      const negate = this.isSymbol("-");
      this.at += 1;
      // Each sign is a step, so a long run of signs is bounded like any other growth.
      if (!negate) this.step();
      const operand = this.unary();
      return negate ? this.node({ op: "negate", operand }) : operand;
    }
    return this.power();
  }

  private power(): Expression {
    const base = this.primary();
    if (!this.isSymbol("^")) return base;
    this.at += 1;
    return this.node({ op: "^", left: base, right: this.unary() });
  }

  /** The expression inside parentheses just opened, up to and including the closing one. */
  private enclosed(unclosed: string, name: FunctionName | null): Expression {
    this.depth += 1;
    if (this.depth > maxNesting) throw new Refusal(expressionTexts.tooComplex);
    if (name !== null && this.isSymbol(")")) throw new Refusal(expressionTexts.useFunction(name));
    const inner = this.sum();
    if (!this.isSymbol(")")) {
      throw new Refusal(this.peek().kind === "end" ? unclosed : expressionTexts.arithmetic);
    }
    this.at += 1;
    this.depth -= 1;
    return inner;
  }

  private primary(): Expression {
    const token = this.peek();
    if (token.kind === "number") {
      this.at += 1;
      return this.node({ op: "number", value: token.value });
    }
    if (token.kind === "name") {
      this.at += 1;
      if (token.name === "x") return this.node({ op: "x" });
      if (token.name === "pi" || token.name === "e") {
        return this.node({ op: "number", value: constants[token.name] });
      }
      if (!Object.hasOwn(functions, token.name)) throw new Refusal(expressionTexts.unknownName);
      const name = token.name as FunctionName;
      if (!this.isSymbol("(")) throw new Refusal(expressionTexts.useFunction(name));
      this.at += 1;
      const argument = this.enclosed(expressionTexts.closeFunction, name);
      return this.node({ op: "call", name, argument });
    }
    if (token.kind === "symbol" && token.symbol === "(") {
      this.at += 1;
      return this.enclosed(expressionTexts.closeParentheses, null);
    }
    throw new Refusal(expressionTexts.arithmetic);
  }
}

export function parseExpression(text: string): ExpressionParse {
  const trimmed = text.trim();
  if (trimmed.length < 1 || text.length > maxExpressionLength) {
    return { ok: false, message: expressionTexts.length };
  }
  try {
    return { ok: true, expression: new Parser(tokenize(trimmed)).parse() };
  } catch (error) {
    if (error instanceof Refusal) return { ok: false, message: error.message };
    throw error;
  }
}

export function evaluateExpression(expression: Expression, x: number): number {
  switch (expression.op) {
    case "number":
      return expression.value;
    case "x":
      return x;
    case "negate":
      return -evaluateExpression(expression.operand, x);
    case "call":
      return functions[expression.name](evaluateExpression(expression.argument, x));
    case "+":
      return evaluateExpression(expression.left, x) + evaluateExpression(expression.right, x);
    case "-":
      return evaluateExpression(expression.left, x) - evaluateExpression(expression.right, x);
    case "*":
      return evaluateExpression(expression.left, x) * evaluateExpression(expression.right, x);
    case "/":
      return evaluateExpression(expression.left, x) / evaluateExpression(expression.right, x);
    case "^":
      return evaluateExpression(expression.left, x) ** evaluateExpression(expression.right, x);
  }
}

export interface Domain {
  readonly min: number;
  readonly max: number;
  readonly samples: number;
}

export const defaultDomain: Domain = { min: -6.28, max: 6.28, samples: 128 };
export const domainLimit = 1_000_000;
export const minSamples = 2;
export const maxSamples = 512;
export const valueLimit = 1e12;

export type DomainCheck = { ok: true; domain: Domain } | { ok: false; message: string };

/** A domain read from anywhere: finite, increasing, within ±1,000,000, 2 to 512 whole samples. */
export function checkDomain(min: unknown, max: unknown, samples: unknown): DomainCheck {
  const finite = (n: unknown): n is number => typeof n === "number" && Number.isFinite(n);
  if (
    !finite(min) ||
    !finite(max) ||
    !finite(samples) ||
    !(min < max) ||
    min < -domainLimit ||
    max > domainLimit ||
    !Number.isInteger(samples) ||
    samples < minSamples ||
    samples > maxSamples
  ) {
    return { ok: false, message: expressionTexts.domain };
  }
  return { ok: true, domain: { min, max, samples } };
}

export type Sampling =
  { ok: true; xValues: number[]; values: number[] } | { ok: false; message: string };

/** Evenly spaced samples from `min` to `max`, both ends included. */
export function sampleExpression(expression: Expression, domain: Domain): Sampling {
  const xValues: number[] = [];
  const values: number[] = [];
  const span = domain.max - domain.min;
  for (let index = 0; index < domain.samples; index += 1) {
    const x =
      index === domain.samples - 1
        ? domain.max
        : domain.min + (span * index) / (domain.samples - 1);
    const y = evaluateExpression(expression, x);
    if (!Number.isFinite(y) || Math.abs(y) > valueLimit) {
      return { ok: false, message: expressionTexts.range };
    }
    xValues.push(x);
    values.push(y);
  }
  return { ok: true, xValues, values };
}
