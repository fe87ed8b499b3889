import { ensureSyntaxTree, Language, syntaxTree } from "@codemirror/language";
import { Compartment, EditorState } from "@codemirror/state";
import { Parser, type Input, type PartialParse, type TreeFragment } from "@lezer/common";
import { describe, expect, it } from "vitest";
import { writingLanguage, writingParser } from "../surface/markdown-language";
import { blockAt, blockScanField, recognisedBlocks } from "./block-field";
import { scanLengthLimit, scanText } from "./block-scan";

const sample = [
  "---",
  "tavo_id: doc_1",
  "---",
  "# Heading",
  "",
  "Some prose with *emphasis*.",
  "",
  "```js",
  "let a = 1;",
  "```",
  "",
  "$$",
  "x^2",
  "$$",
  "",
  '<!--tavo:table {"title":"Books"}-->',
  "| a | b |",
  "|---|---|",
  "| 1 | 2 |",
  "",
  "> [!note] Remember",
  "> the milk",
  "",
  "- a list",
  "  $$",
  "  y",
  "  $$",
  "",
  "![image](a.png)",
  "",
  "```tavo-chart",
  '{"type":"bar"}',
  "```",
  "",
  "[toc]",
  "",
].join("\n");

/**
 * Without a view the parser only reaches the first screenful by itself; in the window it goes on
 * while idle. This lets it finish, as the window would.
 */
function parsed(state: EditorState): EditorState {
  ensureSyntaxTree(state, state.doc.length, 10000);
  return state.update({}).state;
}

function stateOf(doc: string, language = new Compartment(), parser: Language = writingLanguage) {
  return parsed(EditorState.create({ doc, extensions: [language.of(parser), blockScanField] }));
}

/** Wraps a parser so that every step of its parse takes at least `stepMs` milliseconds. */
class SteppedParser extends Parser {
  constructor(
    private readonly inner: Parser,
    private readonly stepMs: number,
  ) {
    super();
  }

  createParse(
    input: Input,
    fragments: readonly TreeFragment[],
    ranges: readonly { from: number; to: number }[],
  ): PartialParse {
    const parse = this.inner.startParse(input, fragments, ranges);
    const stepMs = this.stepMs;
    return {
      advance() {
        const until = Date.now() + stepMs;
        while (Date.now() < until);
        return parse.advance();
      },
      get parsedPos() {
        return parse.parsedPos;
      },
      stopAt: (pos) => parse.stopAt(pos),
      get stoppedAt() {
        return parse.stoppedAt;
      },
    };
  }
}

/** The blocks a full scan finds that end before `to`. */
function scannedBefore(text: string, to: number) {
  return scanText(text).filter((block) => block.to <= to);
}

/** A small deterministic random source, so a failing sequence can be replayed. */
function randomSource(seed: number) {
  let s = seed >>> 0;
  return (below: number) => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s % below;
  };
}

const alphabet = [
  "a",
  " ",
  "\n",
  "\n\n",
  "`",
  "```",
  "$$",
  "> ",
  "| ",
  "|---|",
  "[!tip]",
  "{}",
  "[toc]",
  "-",
];

describe("the recognised blocks of an open document", () => {
  it("stay what a full scan finds through many random edits", () => {
    for (const seed of [1, 2, 3]) {
      const random = randomSource(seed);
      let state = stateOf(sample.repeat(3));
      for (let step = 0; step < 100; step += 1) {
        const length = state.doc.length;
        const from = random(length + 1);
        const to = random(3) === 0 ? Math.min(length, from + random(12)) : from;
        const insert = random(4) === 0 ? "" : alphabet[random(alphabet.length)]!;
        const edit = JSON.stringify({ seed, step, from, to, insert });
        state = state.update({ changes: { from, to, insert } }).state;
        // What the parser reached right after the edit is known; the rest once it finishes.
        const { coveredTo } = state.field(blockScanField);
        const text = state.doc.toString();
        expect(recognisedBlocks(state), edit).toEqual(scannedBefore(text, coveredTo));
        state = parsed(state);
        expect(syntaxTree(state).length).toBe(state.doc.length);
        expect(recognisedBlocks(state), edit).toEqual(scanText(text));
      }
    }
    // Hundreds of full parses: generous room for a busy machine.
  }, 60000);

  it("rescans only the neighbourhood of a keystroke in a long document", () => {
    let state = stateOf(sample.repeat(40));
    expect(state.field(blockScanField).coveredTo).toBe(state.doc.length);
    const at = state.doc.toString().indexOf("Some prose", state.doc.length / 2);
    state = state.update({ changes: { from: at, insert: "x" } }).state;
    const rescanned = state.field(blockScanField).rescanned;
    expect(rescanned).not.toBe("all");
    if (rescanned === null || rescanned === "all") throw new Error("nothing rescanned");
    expect(rescanned.to - rescanned.from).toBeLessThan(200);
    expect(recognisedBlocks(state)).toEqual(scanText(state.doc.toString()));
  });

  it("finds a fence's blocks again once its opening fence is removed", () => {
    const text = "```\nopen fence swallows\n\n[toc]\n\n$$\nx\n$$\n";
    let state = stateOf(text);
    expect(recognisedBlocks(state)).toEqual([]);
    state = state.update({ changes: { from: 0, to: 4 } }).state;
    expect(recognisedBlocks(state).map((b) => b.kind)).toEqual(["toc", "math"]);
    state = state.update({ changes: { from: 0, insert: "```\n" } }).state;
    expect(recognisedBlocks(state)).toEqual([]);
  });

  it("re-reads a table when the metadata line above it changes", () => {
    const text = '<!--tavo:table {"title":"A"}-->\n| a |\n|---|\n';
    let state = stateOf(text);
    expect(recognisedBlocks(state)[0]?.from).toBe(0);
    state = state.update({ changes: { from: 15, to: 16, insert: "[" } }).state;
    expect(recognisedBlocks(state)[0]?.from).toBe(text.indexOf("| a |"));
    state = state.update({ changes: { from: 15, to: 16, insert: "{" } }).state;
    expect(recognisedBlocks(state)[0]?.from).toBe(0);
  });

  it("has no blocks past the scan limit and scans again below it", () => {
    const filler = "x".repeat(scanLengthLimit);
    let state = stateOf(`[toc]\n\n${filler}`);
    expect(recognisedBlocks(state)).toEqual([]);
    state = state.update({ changes: { from: 7, to: 7 + 20 } }).state;
    expect(recognisedBlocks(state).map((b) => b.kind)).toEqual(["toc"]);
  });

  it("has no blocks while the language is off and finds them when it returns", () => {
    const language = new Compartment();
    let state = stateOf(sample, language);
    const count = recognisedBlocks(state).length;
    expect(count).toBeGreaterThan(5);
    state = state.update({ effects: language.reconfigure([]) }).state;
    expect(recognisedBlocks(state)).toEqual([]);
    state = state.update({ effects: language.reconfigure(writingLanguage) }).state;
    expect(recognisedBlocks(state)).toHaveLength(count);
  });

  it("keeps the block being edited when the parser falls behind the keystroke", () => {
    // A parser that takes 12 ms a step stands for a window starved of time: the editor's
    // own parse after a keystroke stops well before the end of this document.
    const lagging = new Language(writingLanguage.data, new SteppedParser(writingParser, 12));
    const prose = Array.from({ length: 40 }, (_, i) => `Paragraph ${i}.`).join("\n\n");
    const callout = "> [!tip] Careful\n> Mind the step.";
    const state = stateOf(`${prose}\n\n${callout}\n\nAfter.\n`, new Compartment(), lagging);
    const from = state.doc.toString().indexOf(callout);
    const edited = state.update({
      changes: { from, to: from + callout.length, insert: `${callout} Then` },
    }).state;
    expect(blockAt(edited, from)).toMatchObject({
      kind: "callout",
      source: `${callout} Then`,
    });
  });

  it("finds the block at a position, its ends included", () => {
    const state = stateOf("text\n\n[toc]\n\nmore\n");
    expect(blockAt(state, 6)?.kind).toBe("toc");
    expect(blockAt(state, 11)?.kind).toBe("toc");
    expect(blockAt(state, 2)).toBeNull();
  });
});
