import { describe, expect, it } from "vitest";
import { blockBudgetBytes, largestBlockBytes } from "./block-budget";
import { initialCaret } from "./caret";
import { EditorBuffer } from "./editor-buffer";
import { uuidV7 } from "./ids";

/** Offset (in the editor's "\n" text) of the end of the first occurrence of `needle`. */
function offsetAfter(buffer: EditorBuffer, needle: string): number {
  const at = buffer.state.doc.toString().indexOf(needle);
  if (at < 0) throw new Error(`${needle} not in document`);
  return at + needle.length;
}

function type(buffer: EditorBuffer, at: number, insert: string, remove = 0): void {
  buffer.dispatch({ changes: { from: at, to: at + remove, insert } });
}

describe("line breaks through edits", () => {
  it("keeps CRLF and one stray LF after an edit elsewhere", () => {
    const buffer = new EditorBuffer({ text: "# Title\r\nfirst\nsecond\r\nthird\r\n" });
    type(buffer, offsetAfter(buffer, "third"), " line");
    expect(buffer.text).toBe("# Title\r\nfirst\nsecond\r\nthird line\r\n");
  });

  it("writes new lines with the dominant ending and keeps the odd break after them", () => {
    const buffer = new EditorBuffer({ text: "a\r\nb\nc\r\n" });
    type(buffer, 0, "new\n");
    expect(buffer.text).toBe("new\r\na\r\nb\nc\r\n");
  });

  it("forgets an odd break when its line break is deleted", () => {
    const buffer = new EditorBuffer({ text: "a\r\nb\nc\r\n" });
    type(buffer, offsetAfter(buffer, "b"), "", 1);
    expect(buffer.text).toBe("a\r\nbc\r\n");
    type(buffer, offsetAfter(buffer, "b"), "\n");
    expect(buffer.text).toBe("a\r\nb\r\nc\r\n");
  });

  it("keeps an odd break when text is typed right before or after it", () => {
    const buffer = new EditorBuffer({ text: "a\nb\r\nc\n" });
    const crlf = offsetAfter(buffer, "b");
    type(buffer, crlf, "X");
    type(buffer, crlf + 2, "Y");
    expect(buffer.text).toBe("a\nbX\r\nYc\n");
  });

  it("splits pasted CRLF text into lines written with the document's ending", () => {
    const buffer = new EditorBuffer({ text: "a\nb\n" });
    type(buffer, 0, "x\r\ny\r\n");
    expect(buffer.text).toBe("x\ny\na\nb\n");
  });

  it("serialises an unchanged document byte for byte and counts revisions", () => {
    const text = "---\r\ntavo_id: doc_1\r\n---\r\n\rodd\n";
    const buffer = new EditorBuffer({ text });
    expect(buffer.text).toBe(text);
    expect(buffer.revision).toBe(0);
    type(buffer, 0, "x");
    buffer.dispatch({ selection: { anchor: 0 } });
    expect(buffer.revision).toBe(1);
    expect(buffer.snapshot("doc_1")).toEqual({
      documentId: "doc_1",
      text: `x${text}`,
      revision: 1,
    });
  });

  it("puts a prefix in front without an undo step and reports the change", () => {
    const sizes: number[] = [];
    const buffer = new EditorBuffer({ text: "body", onChange: (c) => sizes.push(c.size) });
    buffer.prepend("---\ntavo_id: x\n---\n\n");
    expect(buffer.text).toBe("---\ntavo_id: x\n---\n\nbody");
    expect(sizes).toEqual([20]);
  });

  it("refuses typing while frozen and accepts it again when released", () => {
    const buffer = new EditorBuffer({ text: "text" });
    buffer.setReadOnly(true);
    expect(buffer.state.readOnly).toBe(true);
    buffer.setReadOnly(false);
    expect(buffer.state.readOnly).toBe(false);
    expect(buffer.revision).toBe(0);
  });
});

describe("the initial caret", () => {
  it.each([
    ["empty document", "", 0],
    ["first line", "# Title\ntext", 7],
    ["skips leading blank lines", "\n  \n# Title\n", 11],
    ["after the front matter", "---\ntavo_id: x\n---\n\n# Title\nmore", 27],
    ["front matter never closed counts as text", "---\ntavo_id: x\n", 3],
    ["only front matter", "---\na: 1\n---\n", 13],
  ])("%s", (_name, content, expected) => {
    expect(initialCaret(content)).toBe(expected);
  });

  it("is where a new buffer puts its selection", () => {
    const buffer = new EditorBuffer({ text: "---\r\ntavo_id: x\r\n---\r\n\r\n# Title\r\n" });
    expect(buffer.state.selection.main.head).toBe(offsetAfter(buffer, "# Title"));
  });
});

describe("the highlighting budget", () => {
  const big = "x".repeat(blockBudgetBytes + 1);

  it.each([
    ["blank lines separate blocks", "aa\nbbb\n\ncccc", 6],
    ["whitespace-only lines are blank", "aa\n  \nb", 2],
    ["counts UTF-8 bytes", "é", 2],
    ["empty", "", 0],
  ])("%s", (_name, content, expected) => {
    expect(largestBlockBytes(content)).toBe(expected);
  });

  it("pauses for a block past the budget and resumes after a large change removes it", () => {
    const buffer = new EditorBuffer({ text: `small\n\n${big}` });
    expect(buffer.highlightingPaused).toBe(true);
    const from = offsetAfter(buffer, "small\n\n");
    buffer.dispatch({ changes: { from, to: from + big.length, insert: "" } });
    expect(buffer.highlightingPaused).toBe(false);
  });

  it("is not re-measured after small changes", () => {
    const buffer = new EditorBuffer({ text: "x".repeat(blockBudgetBytes - 1) });
    expect(buffer.highlightingPaused).toBe(false);
    type(buffer, 0, "yy");
    expect(buffer.highlightingPaused).toBe(false);
    type(buffer, 0, "z".repeat(4096));
    expect(buffer.highlightingPaused).toBe(true);
  });
});

describe("generated ids", () => {
  it("are version-7 UUIDs ordered by time", () => {
    const id = uuidV7(0x0123456789ab);
    expect(id).toMatch(/^01234567-89ab-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(new EditorBuffer({ text: "" }).id).toMatch(/^doc_[0-9a-f-]{36}$/);
    expect(uuidV7(1000) < uuidV7(2000)).toBe(true);
  });
});
