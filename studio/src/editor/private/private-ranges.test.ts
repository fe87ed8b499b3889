import { EditorSelection, EditorState } from "@codemirror/state";
import { describe, expect, it } from "vitest";
import { privacyMarkers } from "./messages";
import {
  privacyField,
  privacyMetadataMalformed,
  privateRanges,
  rangeTouchesPrivate,
  scanPrivacy,
  withoutPrivacyMarkers,
} from "./private-ranges";
import { clipboardPlan } from "./private-text";

const S = privacyMarkers.start;
const E = privacyMarkers.end;
const D = privacyMarkers.document;

/** The Private ranges of a text, shown as the text they cover. */
const covered = (text: string) => privateRanges(text).map((r) => text.slice(r.from, r.to));

describe("privateRanges", () => {
  it.each<[string, string, string[]]>([
    ["no markers", "Plain writing.", []],
    ["one region", `Open ${S}secret${E} close`, [`${S}secret${E}`]],
    ["two regions", `${S}a${E} b ${S}c${E}`, [`${S}a${E}`, `${S}c${E}`]],
    ["nested starts stay one region", `x ${S}a ${S}b${E} c${E} y`, [`${S}a ${S}b${E} c${E}`]],
    ["an unclosed start keeps the rest Private", `x ${S}a${E} b ${S}c d`, [`${S}a${E}`, `${S}c d`]],
    [
      "an end closing nothing keeps the text since the last region Private",
      `x ${S}a${E} b c${E} d`,
      [`${S}a${E}`, ` b c${E}`],
    ],
    [
      "a document marker covers everything",
      `Intro\n${S}a${E}\nEnd\n${D}`,
      [`Intro\n${S}a${E}\nEnd\n${D}`],
    ],
    ["a malformed comment is not a marker", `a <!--tavo:private:v2:start-->b`, []],
  ])("%s", (_name, text, expected) => {
    expect(covered(text)).toEqual(expected);
  });
});

describe("rangeTouchesPrivate", () => {
  const text = `Open ${S}secret${E} close`;
  const start = text.indexOf(S);
  const end = text.indexOf(E) + E.length;
  it.each<[string, number, number, boolean]>([
    ["a range before the region", 0, start, false],
    ["a range after the region", end, text.length, false],
    ["a range ending inside", 0, start + S.length + 2, true],
    ["a range starting inside and ending after", start + S.length + 1, text.length, true],
    ["a caret inside", start + S.length + 1, start + S.length + 1, true],
    ["a caret just before the start marker", start, start, false],
    ["a caret just after the end marker", end, end, false],
    ["a reversed range across it", text.length, 0, true],
  ])("%s: %s", (_name, from, to, expected) => {
    expect(rangeTouchesPrivate(text, from, to)).toBe(expected);
    const state = EditorState.create({ doc: text, extensions: privacyField });
    expect(rangeTouchesPrivate(state, from, to)).toBe(expected);
  });

  it("counts every range of a Private document", () => {
    expect(rangeTouchesPrivate(`Nothing marked here.\n${D}`, 0, 3)).toBe(true);
  });
});

describe("privacyMetadataMalformed", () => {
  it.each<[string, string, boolean]>([
    ["no privacy at all", "Plain.", false],
    ["well-formed regions and a document marker", `${S}a${E} ${S}b${E}\n${D}`, false],
    ["another version", `<!--tavo:private:v2:start-->`, true],
    ["a marker with a stray blank", `<!--tavo:private:v1:start -->a${E}`, true],
    ["a bare privacy comment", `<!--tavo:private-->`, true],
    ["an unterminated privacy comment", `a <!--tavo:private:v1:start`, true],
    ["an unclosed region", `${S}a`, true],
    ["an end closing nothing", `a${E}`, true],
    ["nested regions", `${S}a${S}b${E}${E}`, true],
    ["an ordinary comment", `<!-- tavo notes -->`, false],
  ])("%s", (_name, text, malformed) => {
    expect(privacyMetadataMalformed(text)).toBe(malformed);
  });
});

describe("withoutPrivacyMarkers", () => {
  it("removes exact and malformed privacy comments and nothing else", () => {
    expect(withoutPrivacyMarkers(`a${S}b<!--tavo:private:x-->c${E}<!-- keep -->${D}`)).toBe(
      "abc<!-- keep -->",
    );
  });
});

describe("copying Private writing", () => {
  function plan(doc: string, ...ranges: [number, number][]) {
    const selection = EditorSelection.create(ranges.map(([a, h]) => EditorSelection.range(a, h)));
    return clipboardPlan(
      EditorState.create({
        doc,
        selection,
        extensions: [privacyField, EditorState.allowMultipleSelections.of(true)],
      }),
    );
  }

  it("wraps a sentence that starts inside a region and ends after it in one region", () => {
    const doc = `Before. ${S}The plan is secret${E} until Monday. After.`;
    const from = doc.indexOf("The plan");
    const to = doc.indexOf(" After.");
    expect(plan(doc, [from, to])).toEqual({
      kind: "private",
      text: `${S}The plan is secret until Monday.${E}`,
      removed: [{ from, to }],
    });
  });

  it("takes whole lines under the carets when nothing is selected", () => {
    const doc = `First line\nSecond ${S}hidden${E} line\nThird line`;
    const caret = doc.indexOf("hidden") + 2;
    const second = doc.indexOf("Second");
    expect(plan(doc, [caret, caret])).toEqual({
      kind: "private",
      text: `${S}Second hidden line${E}`,
      removed: [{ from: second, to: doc.indexOf("Third") }],
    });
  });

  it("wraps every selection of a Private document, several ranges as one region", () => {
    const doc = `Alpha beta\ngamma delta\n${D}`;
    expect(plan(doc, [0, 5], [11, 16])).toMatchObject({
      kind: "private",
      text: `${S}Alpha\ngamma${E}`,
    });
  });

  it("leaves ordinary writing to the editor", () => {
    const doc = `Open text. ${S}secret${E}`;
    expect(plan(doc, [0, 4])).toEqual({ kind: "ordinary" });
  });

  it("takes a marker cut in half by a Source selection out whole", () => {
    const doc = `a ${S}secret${E} b`;
    const insideEnd = doc.indexOf(E) + 5;
    expect(plan(doc, [doc.indexOf("secret"), insideEnd])).toMatchObject({
      text: `${S}secret${E}`,
      removed: [{ from: doc.indexOf("secret"), to: doc.indexOf(E) + E.length }],
    });
  });
});

describe("privacyField", () => {
  // Edits made at random, many of them near or inside markers, must leave the field exactly as a
  // fresh scan of the text would; mapping is only a shortcut.
  it("always equals a fresh scan, whatever the edits", () => {
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const pieces = [S, E, D, "x", " ", "\n", "<!--", "-->", S.slice(0, 9), E.slice(9)];
    let state = EditorState.create({
      doc: `Intro ${S}one${E} middle ${S}two${E} tail`,
      extensions: privacyField,
    });
    for (let step = 0; step < 600; step++) {
      const length = state.doc.length;
      const from = random(length + 1);
      const to = Math.min(length, from + random(4) * random(12));
      const insert = random(3) === 0 ? "" : pieces[random(pieces.length)]!;
      state = state.update({ changes: { from, to, insert } }).state;
      const fresh = scanPrivacy(state.doc.toString());
      expect(state.field(privacyField)).toEqual(fresh);
    }
  });
});
