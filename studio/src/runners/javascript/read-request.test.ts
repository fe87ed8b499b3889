import { describe, expect, it } from "vitest";
import { readRunRequest } from "./read-request";

describe("readRunRequest", () => {
  it.each<[string, unknown, ReturnType<typeof readRunRequest>]>([
    [
      "a full request",
      { source: "1", timeoutMs: 800, maxOutputChars: 500 },
      {
        source: "1",
        timeoutMs: 800,
        maxOutputChars: 500,
      },
    ],
    [
      "limits clamped into range",
      { source: "1", timeoutMs: 60_000, maxOutputChars: 1 },
      {
        source: "1",
        timeoutMs: 5000,
        maxOutputChars: 128,
      },
    ],
    [
      "missing or wrong limits take the defaults",
      { source: "", timeoutMs: "9" },
      {
        source: "",
        timeoutMs: 2000,
        maxOutputChars: 32768,
      },
    ],
    ["no source", { timeoutMs: 100 }, null],
    ["a source that is not text", { source: 42 }, null],
    ["not an object", "1 + 1", null],
    ["null", null, null],
  ])("%s", (_name, data, expected) => {
    expect(readRunRequest(data)).toEqual(expected);
  });
});
