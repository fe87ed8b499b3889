import { describe, expect, it } from "vitest";
import { blockBudgetBytes } from "../editor/block-budget";
import { documentStats, footerItems, formatSize, lastEditedText } from "./document-stats";
import { statusLine } from "./status-line";
import type { ControllerStatus } from "./save-types";

describe("counting words", () => {
  it.each([
    ["plain prose", "One two three.", 3],
    ["inner apostrophes join a word", "It's the writer’s day", 4],
    ["headings and list items", "# A title\n\n- first item\n1. second", 6],
    ["front matter is not text", "---\ntavo_id: doc_1\ntitle: x\n---\n\nHello there", 2],
    ["HTML comments are removed", "Keep <!-- not these words --> this", 2],
    ["fenced code is skipped", "Before\n```js\nconst a = b;\n```\nAfter", 2],
    ["tilde fences too", "~~~\nskip me\n~~~\nyes", 1],
    ["inline code is skipped", "Run `npm install now` please", 2],
    ["link text counts, its target does not", "See [the guide](https://x.org/a-b) now", 4],
    ["image text is unwrapped", "![A red door](door.png)", 3],
    ["bare URLs do not count", "Visit https://example.com/some/page today", 2],
    ["callout markers do not count", "> [!note] Remember this", 2],
    ["table cells count", "| Name | Age |\n| --- | --- |\n| Ada | 36 |", 4],
    ["numbers are words", "Chapter 12 of 300", 4],
  ])("%s", (_name, text, words) => {
    expect(documentStats(text).words).toBe(words);
  });
});

describe("the other counts", () => {
  it.each([
    ["no tables, two links", "[a](x) and <https://y.org> and ![img](z)", 0, 2],
    ["a table", "| a | b |\n|---|:-:|\n| 1 | 2 |\n\ntext\n\n| c |\n| - |", 2, 0],
    ["a divider is not a table", "text\n\n---\n\nmore", 0, 0],
    ["links inside code do not count", "`[a](b)`\n```\n[c](d)\n```", 0, 0],
  ])("%s", (_name, text, tables, links) => {
    expect(documentStats(text)).toMatchObject({ tables, links });
  });

  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1587, "1.5 KB"],
  ])("%i bytes read %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it("measures the size in UTF-8 bytes", () => {
    expect(documentStats("é\r\n").bytes).toBe(4);
  });

  it("shows only the size above 250000 characters", () => {
    const stats = documentStats("word ".repeat(50001));
    expect(stats).toMatchObject({ words: null, tables: null, links: null, bytes: 250005 });
    expect(footerItems(stats, false)).toEqual(["No changes", "244.1 KB"]);
  });

  it("shows tables when there are some, else links", () => {
    const base = { words: 1, bytes: 10, highlightingPaused: false };
    expect(footerItems({ ...base, tables: 1, links: 5 }, true)).toEqual([
      "Edited",
      "1 word",
      "10 B",
      "1 table",
    ]);
    expect(footerItems({ ...base, tables: 0, links: 1 }, false)).toEqual([
      "No changes",
      "1 word",
      "10 B",
      "1 link",
    ]);
  });

  it("notices a block too large to highlight", () => {
    expect(documentStats("a".repeat(blockBudgetBytes + 1)).highlightingPaused).toBe(true);
    expect(documentStats(`${"a".repeat(1000)}\n\n`.repeat(100)).highlightingPaused).toBe(false);
  });
});

describe("the header's last-edited line", () => {
  it.each([
    ["after an edit here", new Date(2026, 0, 2, 9, 5).getTime(), true, "Last edited 09:05"],
    ["unsaved without an edit here", null, true, "Unsaved changes"],
    ["nothing happened", null, false, "No edits this session"],
  ])("%s", (_name, at, dirty, text) => {
    expect(lastEditedText(at, dirty)).toBe(text);
  });
});

describe("the status line", () => {
  const status = (change: Partial<ControllerStatus>): ControllerStatus => ({
    protection: "saved",
    state: "clean",
    isDirty: false,
    hasError: false,
    failure: null,
    conflictDigest: null,
    baseDigest: "h",
    retries: 0,
    lastSavedAt: null,
    checkpointed: false,
    reloadRequired: false,
    ...change,
  });

  it.each([
    ["nothing for a clean document", status({}), null, null],
    [
      "a reload error before anything else",
      status({ state: "conflict", protection: "recovery-only" }),
      "The moved document could not be read.",
      [
        "The moved document could not be read. Your version is still here and has not been changed.",
        null,
        ["try-again"],
      ],
    ],
    [
      "an outside change to a clean document",
      status({ reloadRequired: true, protection: "unprotected" }),
      null,
      ["This document changed outside TAVO.", null, ["reload"]],
    ],
    [
      "a conflict with its recovery copy",
      status({ state: "conflict", protection: "recovery-only", isDirty: true }),
      null,
      [
        "This document changed outside TAVO while you were editing it. Saving is paused. The disk version and your live writing remain separate.",
        "Not saved to Vault yet · Recovery copy protected",
        ["keep-mine", "compare", "use-disk"],
      ],
    ],
    [
      "a detached document without protection",
      status({ state: "detached", protection: "unprotected", failure: "not-found" }),
      null,
      [
        "This document is no longer in the Vault. Your text is still here and TAVO will not recreate the file automatically.",
        "Action needed · Changes are not protected",
        [],
      ],
    ],
    [
      "a failed save",
      status({ state: "save-error", failure: "disk-full", protection: "recovery-only" }),
      null,
      [
        "There is no room left on the disk to save this document. Your work is still here and TAVO keeps trying.",
        "Not saved to Vault yet · Recovery copy protected",
        [],
      ],
    ],
  ])("%s", (_name, s, reloadError, expected) => {
    const line = statusLine(s, reloadError);
    expect(line === null ? null : [line.text, line.protectionNote, line.actions]).toEqual(expected);
  });

  it.each([
    ["permission-denied", "TAVO is not allowed to write this document."],
    ["not-found", "This document is no longer where TAVO saved it."],
    ["locked", "Another TAVO window is using this Vault."],
    ["unavailable", "This Vault is not available right now."],
    ["unknown", "This document could not be saved."],
  ] as const)("says %s as its sentence", (failure, sentence) => {
    const line = statusLine(status({ state: "save-error", failure, protection: "saved" }), null);
    expect(line?.text).toBe(`${sentence} Your work is still here and TAVO keeps trying.`);
  });
});
