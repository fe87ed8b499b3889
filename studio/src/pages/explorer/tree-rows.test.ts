import { describe, expect, it } from "vitest";
import { buildLibraryIndex } from "../library-entries";
import { bigFolder, scanOf, testVaultId } from "../test-scans";
import { ancestorFolders, drawnRowCount, revealPath, toggleFolder, treeRows } from "./tree-rows";

// In the program's scan order: the root's block, then each folder's block depth first.
const index = buildLibraryIndex(
  testVaultId,
  scanOf(["A/", "B/", "top.md", "A/A1/", "A/a.md", "A/A1/deep.md", "B/b.canvas"]),
);
const rows = (collapsed: string[] = []) =>
  treeRows(index, new Set(collapsed)).map(
    (r) =>
      `${"  ".repeat(r.depth - 1)}${r.entry.name}${r.expandable ? (r.expanded ? " -" : " +") : ""}`,
  );

describe("the explorer's rows", () => {
  it("list each folder's contents right below it, folders first", () => {
    expect(rows()).toEqual([
      "A -",
      "  A1 -",
      "    deep.md",
      "  a.md",
      "B -",
      "  b.canvas",
      "top.md",
    ]);
  });

  it("leave out everything below a collapsed folder", () => {
    expect(rows(["A"])).toEqual(["A +", "B -", "  b.canvas", "top.md"]);
    expect(rows(["A/A1", "B"])).toEqual(["A -", "  A1 +", "  a.md", "B +", "top.md"]);
  });

  it("show an empty folder without anything to expand", () => {
    const empty = buildLibraryIndex(testVaultId, scanOf(["E/"]));
    expect(treeRows(empty, new Set()).map((r) => [r.entry.name, r.expandable])).toEqual([
      ["E", false],
    ]);
  });

  it("walk a very deep tree without running out of stack", () => {
    const written: string[] = [];
    let path = "";
    for (let i = 0; i < 5000; i += 1) {
      path = path === "" ? "d" : `${path}/d`;
      written.push(`${path}/`);
    }
    const deep = buildLibraryIndex(testVaultId, scanOf(written));
    const all = treeRows(deep, new Set());
    expect([all.length, all[all.length - 1]?.depth]).toEqual([5000, 5000]);
  });
});

describe("how many rows are drawn", () => {
  it.each([
    [1000, 300, -1, 300],
    [120, 300, -1, 120],
    [1000, 600, -1, 600],
    [1000, 300, 299, 300],
    [1000, 300, 300, 600],
    [1000, 300, 950, 1000],
    [5000, 300, 1234, 1500],
  ])("%d rows, %d asked for, rename target at %d: %d drawn", (total, limit, target, drawn) => {
    expect(drawnRowCount(total, limit, target)).toBe(drawn);
  });

  it("draws 300 at a time for a large folder", () => {
    const large = buildLibraryIndex(testVaultId, scanOf(bigFolder("", 0, 1000)));
    expect(drawnRowCount(treeRows(large, new Set()).length, 300, -1)).toBe(300);
  });
});

describe("folding", () => {
  it("opens every folder above a path so its row shows", () => {
    expect(ancestorFolders("A/B/c.md")).toEqual(["A", "A/B"]);
    expect(ancestorFolders("c.md")).toEqual([]);
    expect([...revealPath(new Set(["A", "A/B", "Z"]), "A/B/c.md")]).toEqual(["Z"]);
    const untouched = new Set(["Z"]);
    expect(revealPath(untouched, "A/b.md")).toBe(untouched);
  });

  it("toggles one folder", () => {
    expect([...toggleFolder(new Set(["A"]), "B")]).toEqual(["A", "B"]);
    expect([...toggleFolder(new Set(["A", "B"]), "A")]).toEqual(["B"]);
  });
});
