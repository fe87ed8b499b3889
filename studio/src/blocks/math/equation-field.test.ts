import { describe, expect, it } from "vitest";
import { historyKey, isLeaveKey } from "./equation-field";

const key = (init: KeyboardEventInit) =>
  ({ ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...init }) as KeyboardEvent;

describe("keys the equation field hands to the document", () => {
  it.each([
    [{ key: "z", ctrlKey: true }, "undo"],
    [{ key: "Z", ctrlKey: true, shiftKey: true }, "redo"],
    [{ key: "y", ctrlKey: true }, "redo"],
    [{ key: "z", metaKey: true }, "undo"],
    [{ key: "z" }, null],
    [{ key: "z", ctrlKey: true, altKey: true }, null],
    [{ key: "y", ctrlKey: true, shiftKey: true }, null],
    [{ key: "x", ctrlKey: true }, null],
  ] as const)("%j is %s", (init, expected) => {
    expect(historyKey(key(init))).toBe(expected);
  });
});

describe("keys that leave the equation field", () => {
  it.each([
    [{ key: "Escape" }, true],
    [{ key: "Enter" }, true],
    [{ key: "Enter", shiftKey: true }, false],
    [{ key: "Enter", ctrlKey: true }, false],
    [{ key: "a" }, false],
  ] as const)("%j leaves: %s", (init, expected) => {
    expect(isLeaveKey(key(init))).toBe(expected);
  });
});
