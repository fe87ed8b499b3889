import { describe, expect, it } from "vitest";
import { mermaidTexts } from "../messages";
import { clampMermaidTimeout, mermaidRefusal } from "./mermaid-request";

const open = new AbortController().signal;

describe("a Mermaid request", () => {
  it.each([
    ["an empty source", "", mermaidTexts.blank],
    ["a blank source", "  \n\t\n", mermaidTexts.blank],
    [
      "a source over 20,000 characters",
      `graph TD\n${"A-->B\n".repeat(3334)}`,
      mermaidTexts.tooLarge,
    ],
    [
      "front matter",
      "---\ntitle: x\nconfig:\n  securityLevel: loose\n---\ngraph TD; A-->B",
      mermaidTexts.directives,
    ],
    ["a front-matter line later on", "graph TD\nA-->B\n  ---  \n", mermaidTexts.directives],
    [
      "an init directive",
      "%%{init: {'securityLevel':'loose'}}%%\ngraph TD; A-->B",
      mermaidTexts.directives,
    ],
    ["an init directive with a blank", "graph TD\n%% {init: {}}%%\nA-->B", mermaidTexts.directives],
  ])("refuses %s", (_name, source, message) => {
    expect(mermaidRefusal(source, open)).toBe(message);
  });

  it("refuses a cancelled request before anything else, and accepts a plain diagram", () => {
    const controller = new AbortController();
    controller.abort();
    expect(mermaidRefusal("", controller.signal)).toBe(mermaidTexts.stopped);
    expect(mermaidRefusal("graph TD\n  A --- B\n  %% a comment\n", open)).toBeNull();
  });

  it.each([
    [undefined, 5000],
    [Number.NaN, 5000],
    [10, 100],
    [60_000, 10_000],
    [2500.4, 2500],
  ])("clamps the time limit %s to %s", (given, expected) => {
    expect(clampMermaidTimeout(given)).toBe(expected);
  });
});
