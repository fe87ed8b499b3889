import { describe, expect, it } from "vitest";
import { readTexts } from "../messages";
import { parseCanvas } from "./parse";
import { serialiseCanvas, serialiseVerified } from "./serialise";
import { addNote, moveBy, remove, resize, setColor, setText } from "./edits";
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
      readTexts.unsupportedType("pic", "image"),
      readTexts.duplicateNode("a"),
    ]);
    // The image card has an id of its own: it is drawn as a placeholder.
    expect(parsed.board.nodes.map((n) => [n.id, n.type])).toEqual([
      ["a", "text"],
      ["pic", "foreign"],
      ["b", "link"],
    ]);
    expect(parsed.passThrough.heldNodes.map((h) => h.value)).toEqual([
      { type: "text", text: "no id" },
      { id: "a", type: "text", text: "twin" },
    ]);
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
      readTexts.edgeDangling("e1"),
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

describe("cards and connections another tool wrote", () => {
  // Another JSON Canvas tool's board: an "image" card with a position, an unknown field on a
  // connection, a card with no id and a twin id, connections to the image and to nowhere.
  const foreignFile = {
    nodes: [
      { id: "t", type: "text", text: "**Plan**", x: 0, y: 0, width: 260, height: 92 },
      { type: "text", text: "no id", x: 5 },
      { id: "img", x: 400, y: 10, type: "image", width: 300, height: 200, src: "a.png", z: 2 },
      { id: "t", type: "text", text: "twin" },
      { id: "s", type: "file", file: "notes/a.md", x: -300, y: 0, width: 360, height: 400 },
    ],
    edges: [
      { toNode: "img", id: "e1", fromNode: "t", style: { dash: [4, 2] }, toEnd: "arrow" },
      { id: "e2", fromNode: "s", toNode: "gone", weight: 3 },
      { id: "e3", fromNode: "img", toNode: "s" },
      [1, 2],
    ],
  };
  const keysOf = (value: unknown): unknown =>
    Array.isArray(value)
      ? value.map(keysOf)
      : typeof value === "object" && value !== null
        ? Object.entries(value).map(([key, field]) => [key, keysOf(field)])
        : value;

  it("keeps every card and connection it cannot read through three edits, keys in order", () => {
    const read0 = read(JSON.stringify(foreignFile));
    expect(read0.board.nodes.map((n) => n.id)).toEqual(["t", "img", "s"]);
    expect(read0.board.edges.map((e) => e.id)).toEqual(["e1", "e3"]);
    let board = read0.board;
    let pass = read0.passThrough;
    const edits = [
      (b: Board) => setText(b, "t", "**Plan** v2"),
      (b: Board) => addNote(b, { x: 900, y: 900 }).board,
      (b: Board) => moveBy(b, new Set(["s"]), 20, 0),
    ];
    for (const edit of edits) {
      board = edit(board);
      const verified = serialiseVerified(board, pass);
      if (!verified.ok) throw new Error(verified.reason);
      const again = read(verified.text);
      board = again.board;
      pass = again.passThrough;
    }
    const written = JSON.parse(serialiseCanvas(board, pass)) as typeof foreignFile;
    // Same positions in both arrays, and each untouched item the same value with the same keys.
    expect(keysOf(written.nodes[1])).toEqual(keysOf(foreignFile.nodes[1]));
    expect(keysOf(written.nodes[2])).toEqual(keysOf(foreignFile.nodes[2]));
    expect(keysOf(written.nodes[3])).toEqual(keysOf(foreignFile.nodes[3]));
    expect(keysOf(written.edges)).toEqual(keysOf(foreignFile.edges));
    expect(written.nodes[0]).toEqual({ ...foreignFile.nodes[0], text: "**Plan** v2" });
    expect(written.nodes[4]).toEqual({ ...foreignFile.nodes[4], x: -280 });
    expect(written.nodes).toHaveLength(6);
  });

  it("moves and removes a placeholder but never edits it", () => {
    const { board, passThrough } = read(JSON.stringify(foreignFile));
    const frozen = setColor(
      resize(setText(board, "img", "x"), "img", { x: 0, y: 0, width: 900, height: 900 }),
      new Set(["img"]),
      "1",
    );
    expect(frozen).toBe(board);
    const moved = moveBy(board, new Set(["img"]), -100, 5);
    expect(JSON.parse(serialiseCanvas(moved, passThrough)).nodes[2]).toEqual({
      ...foreignFile.nodes[2],
      x: 300,
      y: 15,
    });
    const removed = remove(board, new Set(["img"]), new Set());
    const written = JSON.parse(serialiseCanvas(removed, passThrough)) as typeof foreignFile;
    expect(written.nodes.map((n) => ("id" in n ? n.id : null))).toEqual(["t", null, "t", "s"]);
    // The connections that touched it go with it; the ones it could not place stay.
    expect(written.edges).toEqual([foreignFile.edges[1], foreignFile.edges[3]]);
  });

  it("still saves once the card a held twin shared its id with is removed", () => {
    const { board, passThrough } = read(JSON.stringify(foreignFile));
    const removed = remove(board, new Set(["t"]), new Set());
    const verified = serialiseVerified(removed, passThrough);
    expect(verified.ok).toBe(true);
  });

  it("refuses a board whose new connection would point nowhere", () => {
    const { board, passThrough } = read(JSON.stringify(foreignFile));
    const broken = { ...board, edges: [...board.edges, { id: "e9", fromNode: "t", toNode: "x" }] };
    expect(serialiseVerified(broken, passThrough)).toEqual({
      ok: false,
      reason: readTexts.verifyFailed(readTexts.edgeDangling("e9")),
    });
  });
});
