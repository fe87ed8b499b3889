import { describe, expect, it } from "vitest";
import type { EntryKind } from "../../vault/wire";
import { renamableInline, renamedName, renameField } from "./inline-rename";

const entry = (name: string, kind: EntryKind) => ({ name, kind });

describe("the rename field", () => {
  it.each([
    ["Untitled.md", "markdown", "Document title", "Untitled", ".md"],
    ["Notes.MARKDOWN", "markdown", "Document title", "Notes", ".MARKDOWN"],
    ["Untitled Canvas.canvas", "canvas", "Canvas title", "Untitled Canvas", ".canvas"],
    ["v1.2 draft.md", "markdown", "Document title", "v1.2 draft", ".md"],
    [".md", "markdown", "Document title", ".md", ""],
    ["Chapters.old", "folder", "Folder name", "Chapters.old", ""],
  ] as const)("%s (%s) asks for its %s", (name, kind, label, initial, extension) => {
    expect(renameField(entry(name, kind))).toEqual({ label, initial, extension });
  });

  it("is offered for folders, documents and boards only", () => {
    const kinds: EntryKind[] = [
      "folder",
      "markdown",
      "canvas",
      "image",
      "pdf",
      "other-file",
      "unsupported-link",
    ];
    expect(kinds.filter((kind) => renamableInline({ kind }))).toEqual([
      "folder",
      "markdown",
      "canvas",
    ]);
  });
});

describe("committing a rename", () => {
  it.each([
    ["Untitled.md", "markdown", "Chapter one", "Chapter one.md"],
    ["Untitled.md", "markdown", "  Chapter one  ", "Chapter one.md"],
    ["Untitled.md", "markdown", "Chapter one.md", "Chapter one.md"],
    ["Untitled.md", "markdown", "Chapter one.MD", "Chapter one.MD"],
    ["Untitled.md", "markdown", "notes.txt", "notes.txt.md"],
    ["Untitled Canvas.canvas", "canvas", "Plot", "Plot.canvas"],
    ["Old", "folder", "New", "New"],
    ["Old", "folder", "Old.md", "Old.md"],
    ["Untitled.md", "markdown", "", null],
    ["Untitled.md", "markdown", "   ", null],
    ["Untitled.md", "markdown", "Untitled", null],
    ["Untitled.md", "markdown", ".md", ".md.md"],
    ["Old", "folder", "Old", null],
  ] as const)("%s (%s) typed as %j becomes %j", (name, kind, typed, result) => {
    const e = entry(name, kind);
    expect(renamedName(e, renameField(e), typed)).toBe(result);
  });
});
