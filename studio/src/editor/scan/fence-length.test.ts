import { describe, expect, it } from "vitest";
import { backtickFenceFor, fenceLengthFor } from "./fence-length";

describe("fence length", () => {
  it.each([
    ["no run", "plain", "`", 3, 3],
    ["runs of one and two", "one `tick` and ``two``", "`", 3, 3],
    ["a run of three", "```js\ninside\n```", "`", 3, 4],
    ["a run of five", "a `````b", "`", 3, 6],
    ["a longer fence kept", "plain", "`", 5, 5],
    ["a kept fence still outgrown", "``````", "`", 4, 7],
    ["runs of the other character ignored", "~~~~~", "`", 3, 3],
    ["tildes counted for a tilde fence", "~~~~~", "~", 3, 6],
  ])("%s", (_name, body, character, kept, length) => {
    expect(fenceLengthFor(body, character as "`" | "~", kept)).toBe(length);
  });

  it("writes a new block's fence in backticks", () => {
    expect(backtickFenceFor("`````five")).toBe("``````");
    expect(backtickFenceFor("")).toBe("```");
  });
});
