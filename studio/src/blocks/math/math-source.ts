// The math block's stored forms. A block is a "$$" paragraph or a fenced block; its body is
// either plain TeX or a JSON object carrying the TeX with a description, definitions and a
// suggestion. Writing back keeps the wrapper and, for JSON, every field the block does not own.

export interface MathDefinition {
  readonly symbol: string;
  readonly meaning: string;
}

export interface MathSuggestion {
  readonly latex: string;
  readonly explanation?: string;
}

export type MathWrapper =
  | { readonly kind: "dollars"; readonly open: string; readonly close: string }
  | { readonly kind: "fence"; readonly open: string; readonly close: string };

interface MathBlockBase {
  readonly wrapper: MathWrapper;
  readonly latex: string;
}

export interface PlainMathBlock extends MathBlockBase {
  readonly form: "plain";
}

export interface JsonMathBlock extends MathBlockBase {
  readonly form: "json";
  readonly description?: string;
  readonly definitions: readonly MathDefinition[];
  readonly suggestion?: MathSuggestion;
  /** The object as stored, so fields this block does not know are written back untouched. */
  readonly fields: Readonly<Record<string, unknown>>;
}

export type MathBlock = PlainMathBlock | JsonMathBlock;

export type MathParse = { ok: true; block: MathBlock } | { ok: false; reason: string };

const fenceOpen = /^\s{0,3}(`{3,}|~{3,})/;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function definitionsOf(value: unknown): MathDefinition[] {
  if (!Array.isArray(value)) return [];
  const kept: MathDefinition[] = [];
  for (const entry of value) {
    if (!isRecord(entry)) continue;
    const { symbol, meaning } = entry;
    if (typeof symbol !== "string" || typeof meaning !== "string") continue;
    if (symbol.trim() === "" || meaning.trim() === "") continue;
    kept.push({ symbol, meaning });
  }
  return kept;
}

function suggestionOf(value: unknown): MathSuggestion | undefined {
  if (!isRecord(value) || typeof value.latex !== "string") return undefined;
  return typeof value.explanation === "string"
    ? { latex: value.latex, explanation: value.explanation }
    : { latex: value.latex };
}

function wrapperOf(lines: readonly string[]): MathWrapper | null {
  if (lines.length < 2) return null;
  const open = lines[0]!;
  const close = lines[lines.length - 1]!;
  if (open.trim() === "$$" && close.trim() === "$$") return { kind: "dollars", open, close };
  if (fenceOpen.test(open)) return { kind: "fence", open, close };
  return null;
}

/** Reads a body: a JSON object when it is one, else plain TeX. */
function readBody(wrapper: MathWrapper, body: string): MathParse {
  const trimmed = body.trim();
  if (trimmed.startsWith("{")) {
    let value: unknown;
    try {
      value = JSON.parse(trimmed);
    } catch {
      value = undefined;
    }
    if (isRecord(value)) {
      if (typeof value.latex !== "string") {
        return { ok: false, reason: "The JSON object has no text latex field." };
      }
      const block: JsonMathBlock = {
        form: "json",
        wrapper,
        latex: value.latex,
        definitions: definitionsOf(value.definitions),
        fields: value,
        ...(typeof value.description === "string" ? { description: value.description } : {}),
        ...(suggestionOf(value.suggestion) !== undefined
          ? { suggestion: suggestionOf(value.suggestion)! }
          : {}),
      };
      return { ok: true, block };
    }
  }
  return { ok: true, block: { form: "plain", wrapper, latex: trimmed } };
}

export function parseMathBlock(source: string): MathParse {
  const lines = source.split("\n");
  const wrapper = wrapperOf(lines);
  if (wrapper === null) return { ok: false, reason: "This block is not display math." };
  return readBody(wrapper, lines.slice(1, -1).join("\n"));
}

export type MathWrite = { ok: true; source: string } | { ok: false };

/** A body line that would end the block early, or (in a paragraph) split it. */
function breaksWrapper(wrapper: MathWrapper, body: string): boolean {
  const lines = body.split("\n");
  if (wrapper.kind === "dollars") {
    return lines.some((line) => line.trim() === "$$" || line.trim() === "");
  }
  const fence = fenceOpen.exec(wrapper.open)?.[1] ?? "```";
  const char = fence[0]!;
  return lines.some((line) => {
    const run = /^\s{0,3}([`~]+)\s*$/.exec(line)?.[1];
    return run !== undefined && run[0] === char && run.length >= fence.length;
  });
}

export interface MathChange {
  readonly latex: string;
  /** Drops the stored suggestion: it was accepted, rejected or edited into the equation. */
  readonly settleSuggestion?: boolean;
}

/** The block's new source text, or a refusal when the TeX would break out of its wrapper. */
export function writeMathBlock(block: MathBlock, change: MathChange): MathWrite {
  let body: string;
  if (block.form === "json") {
    const fields: Record<string, unknown> = { ...block.fields, latex: change.latex };
    if (change.settleSuggestion === true) delete fields.suggestion;
    body = JSON.stringify(fields, null, 2);
  } else {
    body = change.latex.trim();
  }
  // An empty body is written as the two wrapper lines, which still read as one block.
  if (body === "") return { ok: true, source: `${block.wrapper.open}\n${block.wrapper.close}` };
  if (breaksWrapper(block.wrapper, body)) return { ok: false };
  return { ok: true, source: `${block.wrapper.open}\n${body}\n${block.wrapper.close}` };
}
