import { describe, expect, it } from "vitest";
import { readTexts } from "../messages";
import { parseCanvas } from "./parse";
import { serialiseCanvas, serialiseVerified } from "./serialise";
import { setText } from "./edits";
import { emptyPassThrough, type Board } from "./types";

function read(text: string) {
  const result = parseCanvas(text, "boards/plan.canvas");
  if (!result.ok) throw new Error(result.reason);
  return result.value;
}

describe("reading a Canvas file", () => {
  it.each([
    ["{", readTexts.notJson("")],
    ["[]", readTexts.notCanvas],
    ["42", readTexts.notCanvas],
    ['{"nodes":{}}', readTexts.nodesUnreadable],
    ['{"nodes":[],"edges":"x"}', readTexts.edgesUnreadable],
  ])("refuses %s", (text, reason) => {
    const result = parseCanvas(text, "a.canvas");
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.reason.startsWith(reason)).toBe(true);
  });

  it("names the parser's message when the text is not JSON", () => {
    const result = parseCanvas("{nope", "a.canvas");
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.reason).toMatch(/^This Canvas file could not be read: .+/);
  });

  it("opens a file with a card without id, an image card and a twin id with three warnings", () => {
    const parsed = read(
      JSON.stringify({
        nodes: [
          { id: "a", type: "text", text: "first", x: 1, y: 2, width: 300, height: 100 },
          { type: "text", text: "no id" },
          { id: "pic", type: "image", file: "x.png" },
          { id: "a", type: "text", text: "twin" },
          { id: "b", type: "link", url: "https://example.org" },
        ],
      }),
    );
    expect(parsed.warnings).toEqual([
      readTexts.nodeWithoutId(2),
      readTexts.unsupportedType("pic"),
      readTexts.duplicateNode("a"),
    ]);
    expect(parsed.board.nodes.map((n) => n.id)).toEqual(["a", "b"]);
    expect(parsed.board.nodes[0]?.text).toBe("first");
    expect(parsed.board.canvasId).toBe("canvas_path:boards/plan.canvas");
  });

  it("warns for every card and connection it cannot keep", () => {
    const parsed = read(
      JSON.stringify({
        nodes: [
          7,
          { id: "f", type: "file" },
          { id: "l", type: "link", url: "" },
          { id: "a", type: "text" },
          { id: "b", type: "group" },
        ],
        edges: [
          "x",
          { id: "e0", fromNode: "a" },
          { id: "e1", fromNode: "a", toNode: "gone" },
          { id: "e2", fromNode: "a", toNode: "b" },
          { id: "e2", fromNode: "b", toNode: "a" },
        ],
      }),
    );
    expect(parsed.warnings).toEqual([
      readTexts.nodeNotObject(1),
      readTexts.fileWithoutPath("f"),
      readTexts.linkWithoutUrl("l"),
      readTexts.edgeNotObject(1),
      readTexts.edgeIncomplete(2),
      readTexts.edgeDangling,
      readTexts.duplicateEdge("e2"),
    ]);
    expect(parsed.board.edges.map((e) => e.id)).toEqual(["e2"]);
  });

  it("fills defaults and drops values outside their rules", () => {
    const parsed = read(
      JSON.stringify({
        nodes: [
          { id: "a", type: "text", x: "1", y: null, width: -5, text: 3, color: "" },
          { id: "b", type: "file", file: "notes/a.md", subpath: "" },
        ],
        edges: [
          { id: "e", fromNode: "a", toNode: "b", fromSide: "middle", toEnd: "both", label: "" },
        ],
      }),
    );
    expect(parsed.board.nodes[0]).toEqual({
      id: "a",
      type: "text",
      x: 0,
      y: 0,
      width: -5,
      height: 160,
      text: "",
    });
    expect(parsed.board.nodes[1]).toEqual({
      id: "b",
      type: "file",
      x: 0,
      y: 0,
      width: 260,
      height: 160,
      file: "notes/a.md",
    });
    expect(parsed.board.edges[0]).toEqual({ id: "e", fromNode: "a", toNode: "b" });
  });
});

describe("writing a Canvas file", () => {
  const original = {
    version: "1.0-extended",
    meta: { author: "ana", tags: ["x", 1] },
    nodes: [
      {
        id: "a",
        type: "text",
        text: "hello",
        x: 10,
        y: 20,
        width: 300,
        height: 100,
        styleAttributes: { shape: "pill" },
        z: 3,
      },
      { id: "b", type: "file", file: "m.png", x: 400, y: 20, width: 360, height: 240, ref: null },
    ],
    edges: [{ id: "e", fromNode: "a", toNode: "b", toEnd: "arrow", curve: { bend: 0.4 } }],
  };

  it("keeps unknown fields of the root, cards and connections through an edit", () => {
    const parsed = read(JSON.stringify(original));
    const edited = setText(parsed.board, "a", "hello again");
    const written = JSON.parse(serialiseCanvas(edited, parsed.passThrough));
    const expected = structuredClone(original);
    expected.nodes[0]!.text = "hello again";
    expect(written).toEqual(expected);
    // The root's own fields come first, then the cards and connections.
    expect(Object.keys(written)).toEqual(["version", "meta", "nodes", "edges"]);
  });

  it("indents by two spaces and ends with one line break", () => {
    const board: Board = { canvasId: "", path: "", nodes: [], edges: [] };
    expect(serialiseCanvas(board, emptyPassThrough)).toBe('{\n  "nodes": [],\n  "edges": []\n}\n');
  });

  it("writes a read file back unchanged when nothing was edited", () => {
    const text = serialiseCanvas(
      read(JSON.stringify(original)).board,
      read(JSON.stringify(original)).passThrough,
    );
    const again = read(text);
    expect(serialiseCanvas(again.board, again.passThrough)).toBe(text);
  });

  it("refuses to hand over a board that does not read back whole", () => {
    const board: Board = {
      canvasId: "",
      path: "",
      nodes: [{ id: "", type: "text", x: 0, y: 0, width: 10, height: 10, text: "" }],
      edges: [],
    };
    const result = serialiseVerified(board, emptyPassThrough);
    expect(result).toEqual({
      ok: false,
      reason: readTexts.verifyFailed(readTexts.nodeWithoutId(1)),
    });
    const good = serialiseVerified(
      { ...board, nodes: [{ ...board.nodes[0]!, id: "n" }] },
      emptyPassThrough,
    );
    expect(good.ok).toBe(true);
  });
});
