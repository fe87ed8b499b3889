import { describe, expect, it } from "vitest";
import { failureText, normaliseRejection, VaultOperationError } from "./errors";

describe("normalising a rejection", () => {
  it.each([
    [
      "a full error record",
      { code: "vault_locked", detail: "busy", path: "id-1" },
      ["vault_locked", "busy", "id-1"],
    ],
    ["a record with code only", { code: "not_found" }, ["not_found", undefined, undefined]],
    ["a plain text", "Invalid web address", ["unknown_io", "Invalid web address", undefined]],
    ["an empty text", "", ["unknown_io", undefined, undefined]],
    ["an error object", new Error("socket closed"), ["unknown_io", "socket closed", undefined]],
    [
      "a command error record",
      { code: "unsupported_platform", message: "not here" },
      ["unknown_io", "not here", undefined],
    ],
    ["an unknown code", { code: "exploded", detail: "x" }, ["unknown_io", undefined, undefined]],
    ["a numeric detail", { code: "not_found", detail: 4 }, ["unknown_io", undefined, undefined]],
    ["a null path", { code: "not_found", path: null }, ["unknown_io", undefined, undefined]],
    ["null", null, ["unknown_io", undefined, undefined]],
    ["undefined (a handler that never answered)", undefined, ["unknown_io", undefined, undefined]],
    ["a number", 42, ["unknown_io", undefined, undefined]],
  ])("turns %s into a VaultOperationError", (_case, reason, [code, detail, path]) => {
    const error = normaliseRejection(reason);
    expect(error).toBeInstanceOf(VaultOperationError);
    expect([error.code, error.detail, error.path]).toEqual([code, detail, path]);
  });

  it("composes the message from code and detail", () => {
    expect(new VaultOperationError("disk_full").message).toBe("disk_full");
    expect(new VaultOperationError("disk_full", "No space left").message).toBe(
      "disk_full: No space left",
    );
  });
});

describe("the text shown for a failure", () => {
  it.each([
    [new VaultOperationError("not_found", "That file is gone"), "That file is gone"],
    [new VaultOperationError("not_found"), "Fallback."],
    [new Error("Other failure"), "Other failure"],
    ["text", "Fallback."],
  ])("shows %s as %s", (error, text) => {
    expect(failureText(error, "Fallback.")).toBe(text);
  });

  it("shows a text rejection's own words after normalisation", () => {
    expect(failureText(normaliseRejection("The disk went away"), "Fallback.")).toBe(
      "The disk went away",
    );
  });
});
