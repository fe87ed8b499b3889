import { describe, expect, it } from "vitest";
import { editorCommands } from "./registry";
import { commandById } from "./test-states";
import { hiddenWithoutQuery, slashCandidates, slashRank, slashToolGroups } from "./slash-ranking";
import type { EditorCommand } from "./types";

function command(id: string): EditorCommand {
  const found = commandById(id);
  if (found === undefined) throw new Error(`no command ${id}`);
  return found;
}

describe("slash ranking", () => {
  it("ranks Bold first for the query b, because its label starts with it", () => {
    const ids = slashCandidates("b").map((c) => c.id);
    expect(ids[0]).toBe("text.bold");
    // Bulleted list starts with "b" too; the text category comes before structure.
    expect(ids[1]).toBe("list.bullet");
  });

  it.each([
    ["text.heading.2", "head", 0],
    ["structure.contents", "cont", 1],
    ["text.paragraph", "body", 2],
    ["text.bold", "strong", 2],
    ["structure.divider", "struct", 3],
    ["structure.callout.warning", "arni", 4],
    ["structure.callout.warning", "aution", 5],
    ["text.bold", "zzz", null],
  ])("%s earns rank %j for %j", (id, query, rank) => {
    expect(slashRank(command(id), query as string)).toBe(rank);
  });

  it("compares without regard to case", () => {
    expect(slashRank(command("text.heading.1"), "HEAD")).toBe(0);
  });

  it("orders equal ranks by category, then by slash order", () => {
    const ids = slashCandidates("t").map((c) => c.id);
    // Task list, Tip and the contents block are all structure (slash orders 32, 61, 100);
    // Table is data, which comes after structure.
    const rankZero = ids.filter((id) => slashRank(command(id), "t") === 0);
    expect(rankZero).toEqual([
      "list.task",
      "structure.callout.tip",
      "structure.contents",
      "data.table-basic",
    ]);
  });

  it("leaves out Bold, Italic and both indents while nothing is typed", () => {
    const ids = slashCandidates("").map((c) => c.id);
    for (const hidden of ["text.bold", "text.italic", "list.indent", "list.outdent"]) {
      expect(ids).not.toContain(hidden);
      expect(hiddenWithoutQuery.has(hidden)).toBe(true);
    }
    const offered = editorCommands.filter(
      (c) => c.surfaces.slash !== undefined && !hiddenWithoutQuery.has(c.id),
    );
    expect(ids.length).toBe(offered.length);
  });

  it("offers only entries that have a slash surface", () => {
    const ids = slashCandidates("e").map((c) => c.id);
    expect(ids).not.toContain("document.export");
    expect(ids).not.toContain("view.reading");
  });
});

describe("slash tool groups", () => {
  it("lists only the groups that hold a candidate, in their order", () => {
    const groups = slashToolGroups(slashCandidates("")).map((g) => g.label);
    expect(groups).toEqual([
      "Text",
      "Headings",
      "Lists",
      "Structure",
      "Callouts",
      "Code",
      "Media",
      "File",
      "Table",
      "Chart",
      "Math & Science",
      "AI",
    ]);
  });

  it("keeps a group that loses its candidates out of the list", () => {
    const onlyHeadings = slashCandidates("").filter((c) => c.toolGroup === "headings");
    expect(slashToolGroups(onlyHeadings).map((g) => g.group)).toEqual(["headings"]);
  });
});
