import { describe, expect, it } from "vitest";
import { embeddingPolicyFor } from "../board/board-services";
import { matchingCards } from "../library/canvas-boards";
import type { CanvasNode } from "../model/types";
import { vaultItemPath } from "./drop-data";
import { syncFlowEdges, syncFlowNodes, toFlowEdge } from "./flow-mapping";
import { boardCommand, type KeyPress } from "./keys";
import { frameSandbox, framedPage } from "./web-card";

const press = (key: string, extra: Partial<KeyPress> = {}): KeyPress => ({
  key,
  code: "",
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  ...extra,
});

describe("board keys", () => {
  it.each([
    [press("!", { shiftKey: true, code: "Digit1" }), "zoom-fit"],
    [press("@", { shiftKey: true, code: "Digit2" }), "zoom-selection"],
    [press("a", { ctrlKey: true }), "select-all"],
    [press("n"), "new-note"],
    [press("N", { shiftKey: true }), "new-checklist"],
    [press("ArrowLeft", { shiftKey: true }), "move-left"],
    [press("d", { ctrlKey: true }), "duplicate"],
    [press("Backspace"), "remove"],
    [press("Delete"), "remove"],
    [press("z", { ctrlKey: true }), "undo"],
    [press("Z", { ctrlKey: true, shiftKey: true }), "redo"],
    [press("y", { ctrlKey: true }), "redo"],
    [press("?", { shiftKey: true }), "help"],
    [press("Escape"), "leave"],
    [press("n", { ctrlKey: true }), null],
    [press("x"), null],
  ] as const)("%o asks for %s", (key, command) => {
    expect(boardCommand(key, false)).toBe(command);
  });

  it("reads Command instead of Ctrl on macOS", () => {
    expect(boardCommand(press("z", { metaKey: true }), true)).toBe("undo");
    expect(boardCommand(press("z", { ctrlKey: true }), true)).toBeNull();
  });
});

describe("drops and web cards", () => {
  it.each([
    ['{"path":"notes/a.md"}', "notes/a.md"],
    ['{"path":"../a.md"}', null],
    ['{"path":3}', null],
    ["[]", null],
    ["not json", null],
  ])("reads the Vault item %s", (payload, path) => {
    expect(vaultItemPath(payload)).toBe(path);
  });

  it("frames pages and videos in their sandboxes and refuses this machine", () => {
    expect(framedPage("https://example.org/a", [])).toEqual({
      src: "https://example.org/a",
      sandbox: frameSandbox.page,
      video: false,
    });
    expect(framedPage("https://youtu.be/dQw4w9WgXcQ?t=5", [])).toEqual({
      src: "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?start=5&rel=0",
      sandbox: frameSandbox.video,
      video: true,
    });
    expect(framedPage("http://tavo.localhost/", [])).toBeNull();
    expect(framedPage("https://studio.example/", ["studio.example"])).toBeNull();
  });

  it.each([
    [null, "isolated-frame"],
    ["windows", "isolated-frame"],
    ["macos", "isolated-frame"],
    ["linux", "external-only"],
    ["", "external-only"],
  ] as const)("embeds pages on %s as %s", (os, policy) => {
    expect(embeddingPolicyFor(os)).toBe(policy);
  });
});

describe("the board in the view", () => {
  const card = (id: string, text = ""): CanvasNode => ({
    id,
    type: "text",
    x: 0,
    y: 0,
    width: 260,
    height: 92,
    text,
  });

  it("keeps the view objects of unchanged cards, with their selection", () => {
    const a = card("a");
    const b = card("b");
    const first = syncFlowNodes([], [a, b]).map((n) =>
      n.id === "a" ? { ...n, selected: true } : n,
    );
    const moved = { ...b, x: 40 };
    const next = syncFlowNodes(first, [a, moved]);
    expect(next[0]).toBe(first[0]);
    expect(next[1]).not.toBe(first[1]);
    expect(next[1]?.position).toEqual({ x: 40, y: 0 });
    const group = syncFlowNodes([], [{ ...a, type: "group" }])[0];
    expect(group?.zIndex).toBe(-1);
  });

  it("draws arrow heads by the connection's ends", () => {
    const edge = { id: "e", fromNode: "a", toNode: "b" };
    expect(toFlowEdge(edge, false).markerEnd).toBeDefined();
    expect(toFlowEdge({ ...edge, toEnd: "none" }, false).markerEnd).toBeUndefined();
    expect(toFlowEdge({ ...edge, fromEnd: "arrow" }, false).markerStart).toBeDefined();
    const [kept] = syncFlowEdges([toFlowEdge(edge, true)], [edge]);
    expect(kept?.selected).toBe(true);
  });

  it("finds cards by title and text for the side panel", () => {
    const cards = [card("a", "Harbour plan"), card("b", "Lighthouse\nkeeper notes")];
    expect(matchingCards(cards, "keeper").map((c) => c.id)).toEqual(["b"]);
    expect(matchingCards(cards, "")).toHaveLength(2);
  });
});
