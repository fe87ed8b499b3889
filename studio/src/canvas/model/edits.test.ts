import { describe, expect, it } from "vitest";
import { checkWebAddress, youTubeEmbedAddress, youTubeVideo } from "./addresses";
import { cardTitle, isCardPath, searchItems } from "./cards";
import { drawnColor } from "./colors";
import {
  addLinkCard,
  addNote,
  arrowStep,
  checklistLines,
  connect,
  constrainSize,
  duplicate,
  edgeArrows,
  placeNewCard,
  remove,
  setColor,
  toggleChecklist,
} from "./edits";
import { BoardHistory, maxUndoSteps } from "./history";
import { parseCanvas } from "./parse";
import { emptyBoard, type Board, type CanvasNode } from "./types";

const note = (id: string, x = 0, y = 0, extra: Partial<CanvasNode> = {}): CanvasNode => ({
  id,
  type: "text",
  x,
  y,
  width: 260,
  height: 92,
  text: "",
  ...extra,
});
const board = (...nodes: CanvasNode[]): Board => ({ ...emptyBoard("b.canvas"), nodes });

describe("connections", () => {
  it("stores a new connection with toEnd none and draws a stored one without toEnd with an arrow", () => {
    const made = connect(board(note("a"), note("b", 400)), "a", "right", "b", "left");
    expect(made.ok).toBe(true);
    if (!made.ok) return;
    const edge = made.board.edges[0]!;
    expect(edge).toMatchObject({
      fromNode: "a",
      toNode: "b",
      fromSide: "right",
      toSide: "left",
      toEnd: "none",
    });
    expect(edge.id).toMatch(/^edge-[0-9a-f-]{36}$/);
    expect(edgeArrows(edge)).toEqual({ start: false, end: false });

    const parsed = parseCanvas(
      JSON.stringify({
        nodes: [note("a"), note("b")],
        edges: [{ id: "e", fromNode: "a", toNode: "b", fromEnd: "arrow" }],
      }),
      "x.canvas",
    );
    if (!parsed.ok) throw new Error(parsed.reason);
    expect(edgeArrows(parsed.value.board.edges[0]!)).toEqual({ start: true, end: true });
  });

  it("refuses a connection to the same card and a twin with the same ends and sides", () => {
    const start = board(note("a"), note("b", 400));
    expect(connect(start, "a", "right", "a", "left").ok).toBe(false);
    const first = connect(start, "a", "right", "b", "left");
    if (!first.ok) throw new Error("first connection refused");
    expect(connect(first.board, "a", "right", "b", "left").ok).toBe(false);
    expect(connect(first.board, "a", "bottom", "b", "left").ok).toBe(true);
  });
});

describe("history", () => {
  it("keeps 100 undo steps: the 101st change drops the oldest", () => {
    let current = board();
    const history = new BoardHistory(current);
    const states: Board[] = [current];
    for (let i = 0; i < maxUndoSteps + 1; i += 1) {
      current = addNote(current, null).board;
      expect(history.commit(current)).toBe(true);
      states.push(current);
    }
    expect(history.undoDepth).toBe(maxUndoSteps);
    while (history.undo());
    // The empty board (the oldest step) is gone; undo stops at the board with one card.
    expect(history.board).toBe(states[1]);
    while (history.redo());
    expect(history.board).toBe(current);
  });

  it("does not commit an equal board, and a new change clears redo", () => {
    const first = board(note("a"));
    const history = new BoardHistory(first);
    expect(history.commit({ ...first, nodes: [{ ...first.nodes[0]! }] })).toBe(false);
    const second = board(note("a", 10));
    history.commit(second);
    history.undo();
    expect(history.canRedo).toBe(true);
    history.commit(board(note("a", 20)));
    expect(history.canRedo).toBe(false);
  });

  it("a different board from outside clears both lists; an image size fix reaches every step", () => {
    const image: CanvasNode = {
      id: "i",
      type: "file",
      file: "p.png",
      x: 0,
      y: 0,
      width: 360,
      height: 240,
    };
    const history = new BoardHistory(board());
    history.commit(board(image));
    history.commit(board(image, note("n", 500)));
    history.undo();
    history.correctSize("i", 360, 180);
    expect(history.board.nodes[0]?.height).toBe(180);
    history.redo();
    expect(history.board.nodes[0]?.height).toBe(180);
    history.undo();
    history.undo();
    expect(history.board.nodes).toEqual([]);
    expect(history.replaceFromOutside(board(note("z")))).toBe(true);
    expect(history.canUndo || history.canRedo).toBe(false);
  });
});

describe("web addresses", () => {
  it.each([
    "http://localhost/",
    "https://localhost:8080/admin",
    "http://127.5.5.5/",
    "http://127.0.0.1:3000",
    "http://[::1]/",
    "http://[::ffff:127.0.0.1]/",
    "http://app.localhost/",
    "http://LOCALHOST./",
    "http://0.0.0.0/",
    "http://2130706433/",
    "https://user:pw@example.org/",
    "ftp://example.org/",
    "javascript:alert(1)",
    "file:///etc/passwd",
    "not an address",
  ])("refuses %s", (address) => {
    expect(checkWebAddress(address, ["localhost"]).ok).toBe(false);
  });

  it.each([
    "https://example.org/a?b=c",
    "http://en.wikipedia.org/wiki/Moon",
    "https://127.example.org/",
  ])("accepts %s", (address) => expect(checkWebAddress(address).ok).toBe(true));

  it.each([
    "http://localhost:3000/x",
    "http://127.5.5.5/",
    "http://[::1]:8080/",
    "http://api.localhost/",
  ])("makes no card for %s", (address) => {
    const start = board(note("a"));
    expect(addLinkCard(start, address, [], { x: 0, y: 0 }, null)).toBeNull();
  });

  it("places a link card by the view centre or at the drop point, video sized for YouTube", () => {
    const page = addLinkCard(board(), " https://example.org/ ", [], { x: 500, y: 400 }, null);
    expect(page?.board.nodes[0]).toMatchObject({
      type: "link",
      url: "https://example.org/",
      x: 300,
      y: 240,
      width: 400,
      height: 480,
    });
    const video = addLinkCard(
      board(),
      "https://youtu.be/dQw4w9WgXcQ",
      [],
      { x: 0, y: 0 },
      { x: 7, y: 9 },
    );
    expect(video?.board.nodes[0]).toMatchObject({ x: 7, y: 9, width: 480, height: 270 });
  });

  it.each([
    ["https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s", "dQw4w9WgXcQ", 42],
    ["https://youtu.be/dQw4w9WgXcQ?t=7", "dQw4w9WgXcQ", 7],
    ["https://m.youtube.com/shorts/dQw4w9WgXcQ", "dQw4w9WgXcQ", null],
    ["https://www.youtube.com/embed/dQw4w9WgXcQ?start=3", "dQw4w9WgXcQ", 3],
    ["https://www.youtube.com/live/dQw4w9WgXcQ", "dQw4w9WgXcQ", null],
  ])("reads the video of %s", (address, id, start) => {
    expect(youTubeVideo(new URL(address))).toEqual({ id, start });
  });

  it("embeds a video privately with its start and rel=0, and refuses bad ids", () => {
    expect(youTubeEmbedAddress({ id: "dQw4w9WgXcQ", start: 42 })).toBe(
      "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?start=42&rel=0",
    );
    expect(youTubeVideo(new URL("https://www.youtube.com/watch?v=short"))).toBeNull();
    expect(youTubeVideo(new URL("https://example.org/watch?v=dQw4w9WgXcQ"))).toBeNull();
  });
});

describe("cards", () => {
  it("places a new note beside the cards, stepping aside from an occupied place", () => {
    expect(placeNewCard(board(), { width: 260, height: 92 }, null)).toEqual({ x: 0, y: 0 });
    const two = board(note("a", 0, 50), note("b", 100, -30));
    expect(placeNewCard(two, { width: 260, height: 92 }, null)).toEqual({ x: 400, y: -30 });
    const taken = board(note("a", -130, -46), note("b", -106, -22));
    expect(placeNewCard(taken, { width: 260, height: 92 }, { x: 0, y: 0 })).toEqual({
      x: -82,
      y: 2,
    });
  });

  it("duplicates with new ids and the connections among the copies; removing takes connections along", () => {
    const start = board(note("a"), note("b", 400), note("c", 800));
    let made = connect(start, "a", "right", "b", "left");
    if (!made.ok) throw new Error();
    made = connect(made.board, "b", "right", "c", "left");
    if (!made.ok) throw new Error();
    const copied = duplicate(made.board, new Set(["a", "b"]));
    expect(copied.board.nodes).toHaveLength(5);
    expect(copied.board.edges).toHaveLength(3);
    const copy = copied.board.nodes[3]!;
    expect(copy).toMatchObject({ x: 32, y: 32 });
    expect(copy.id).toMatch(/^node-/);
    const removed = remove(copied.board, new Set(["b"]), new Set());
    expect(removed.edges).toHaveLength(1);
  });

  it("keeps sizes above the minimums and images in proportion", () => {
    expect(constrainSize(note("a"), 10, 10)).toEqual({ width: 140, height: 72 });
    const link: CanvasNode = {
      id: "l",
      type: "link",
      url: "https://a.b",
      x: 0,
      y: 0,
      width: 400,
      height: 480,
    };
    expect(constrainSize(link, 10, 10)).toEqual({ width: 160, height: 100 });
    const image: CanvasNode = {
      id: "i",
      type: "file",
      file: "a.PNG",
      x: 0,
      y: 0,
      width: 360,
      height: 180,
    };
    expect(constrainSize(image, 20, 999)).toEqual({ width: 80, height: 40 });
  });

  it("accepts only preset and six-digit hex colours, and clearing removes the field", () => {
    const one = board(note("a"));
    const ids = new Set(["a"]);
    expect(setColor(one, ids, "7")).toBe(one);
    expect(setColor(one, ids, "#abc")).toBe(one);
    const red = setColor(one, ids, "1");
    expect(red.nodes[0]?.color).toBe("1");
    expect("color" in setColor(red, ids, null).nodes[0]!).toBe(false);
    expect(drawnColor("#FC3A69")).toBe("#fc3a69");
    expect(drawnColor("tomato")).toBeNull();
  });

  it("ticks checklist items outside fenced code only", () => {
    const text = "- [ ] one\n```\n- [ ] code\n```\n- [x] two";
    expect(checklistLines(text)).toEqual([0, 4]);
    expect(toggleChecklist(text, 0)).toBe("- [x] one\n```\n- [ ] code\n```\n- [x] two");
    expect(toggleChecklist(text, 4)).toBe("- [ ] one\n```\n- [ ] code\n```\n- [ ] two");
    expect(toggleChecklist(text, 2)).toBe(text);
  });

  it("moves by 20 with snapping, 5 without or with Alt, four times with Shift", () => {
    expect([
      arrowStep(true, false, false),
      arrowStep(true, true, false),
      arrowStep(false, false, true),
    ]).toEqual([20, 5, 20]);
    expect(arrowStep(true, false, true)).toBe(80);
  });

  it("titles cards and accepts only plain Vault paths", () => {
    expect(cardTitle(note("a", 0, 0, { text: "\n\n## Plan for May\nmore" }))).toBe("Plan for May");
    expect(cardTitle(note("a", 0, 0, { text: "- [ ] buy milk" }))).toBe("buy milk");
    expect(cardTitle(note("a", 0, 0, { text: "  " }))).toBe("Untitled note");
    const link = (url: string): CanvasNode => ({
      id: "l",
      type: "link",
      url,
      x: 0,
      y: 0,
      width: 1,
      height: 1,
    });
    expect(cardTitle(link("https://en.wikipedia.org/wiki/Ada_Lovelace"))).toBe(
      "Ada Lovelace — Wikipedia",
    );
    expect(cardTitle(link("https://example.org/x"))).toBe("example.org");
    expect(["a/b.md", "b.png"].every(isCardPath)).toBe(true);
    expect(["../a.md", "a/./b", "a\\b", "https://x/y", "/abs", ""].some(isCardPath)).toBe(false);
  });

  it("searches every word in name and path, newest first", () => {
    const items = [
      { name: "Moon.md", path: "space/Moon.md", modifiedAt: 1 },
      { name: "Moon notes.md", path: "space/Moon notes.md", modifiedAt: 5 },
      { name: "Sun.md", path: "space/Sun.md", modifiedAt: 9 },
    ];
    expect(searchItems(items, "space moon").map((i) => i.name)).toEqual([
      "Moon notes.md",
      "Moon.md",
    ]);
  });
});
