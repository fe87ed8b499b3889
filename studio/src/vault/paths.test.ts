import { describe, expect, it } from "vitest";
import { formatLocator, lastSegment, parseLocator, titleForPath } from "./locator";
import { checkVaultPath, resolveReference } from "./relative-path";

describe("document locators", () => {
  it("splits at the first colon", () => {
    expect(parseLocator("0190-aa:notes/a:b.md")).toEqual({
      vaultId: "0190-aa",
      path: "notes/a:b.md",
    });
    expect(formatLocator("v", "a.md")).toBe("v:a.md");
  });

  it.each(["no-colon", ":a.md", "vault:"])("rejects %j", (text) => {
    expect(() => parseLocator(text)).toThrow(`Not a document locator: ${text}`);
  });

  it.each([
    ["notes/Plan.md", "Plan"],
    ["Board.CANVAS", "Board"],
    ["photo.png", "photo.png"],
    [".md", ".md"],
  ])("titles %s as %s", (path, title) => {
    expect(titleForPath(path)).toBe(title);
  });

  it("takes the last segment of native roots", () => {
    expect(lastSegment("/home/ada/Writing/")).toBe("Writing");
    expect(lastSegment("C:\\Users\\ada\\Notes")).toBe("Notes");
  });
});

describe("the relative path pre-check", () => {
  it.each([
    ["", "path_invalid", "A Vault path cannot be empty"],
    ["a\u0000b", "path_invalid", "A Vault path cannot contain NUL"],
    [
      "/etc/passwd",
      "path_escapes_vault",
      "A Vault path must be relative, and this one is absolute",
    ],
    [
      "\\server\\share",
      "path_escapes_vault",
      "A Vault path must be relative, and this one is absolute",
    ],
    [
      "c:notes.md",
      "path_escapes_vault",
      "A Vault path must be relative, and this one names a drive",
    ],
    ["notes//a.md", "path_invalid", "A Vault path cannot contain an empty segment"],
    ["notes/", "path_invalid", "A Vault path cannot contain an empty segment"],
    ["notes/./a.md", "path_invalid", "A Vault path cannot contain a `.` segment"],
    ["notes/../a.md", "path_escapes_vault", "A Vault path cannot traverse upwards"],
    [
      "what?.md",
      "path_invalid",
      '"what?.md" contains a character that is not usable in a filename on every platform',
    ],
    [
      "tab\there.md",
      "path_invalid",
      '"tab\there.md" contains a character that is not usable in a filename on every platform',
    ],
    [
      "notes/a:b.md",
      "path_invalid",
      '"a:b.md" contains a character that is not usable in a filename on every platform',
    ],
    ["aux.md", "path_invalid", '"aux.md" is a reserved device name on Windows'],
    ["Nul", "path_invalid", '"Nul" is a reserved device name on Windows'],
    ["LPT9.txt", "path_invalid", '"LPT9.txt" is a reserved device name on Windows'],
    [
      "notes. ",
      "path_invalid",
      '"notes. " ends with a space or a period, which Windows cannot store',
    ],
    [
      "notes./a.md",
      "path_invalid",
      '"notes." ends with a space or a period, which Windows cannot store',
    ],
  ])("refuses %j with %s", (text, code, detail) => {
    const result = checkVaultPath(text);
    expect(result.ok).toBe(false);
    if (!result.ok)
      expect([result.error.code, result.error.detail, result.error.path]).toEqual([
        code,
        detail,
        text,
      ]);
  });

  it.each([
    ["notes\\ideas\\a.md", "notes/ideas/a.md"],
    ["auxiliary.md", "auxiliary.md"],
    ["com10.md", "com10.md"],
    ["lpt0", "lpt0"],
    [" leading blank.md", " leading blank.md"],
  ])("accepts %j as %j", (text, path) => {
    expect(checkVaultPath(text)).toEqual({ ok: true, path });
  });
});

describe("resolving a reference against its document", () => {
  it.each([
    ["notes/day.md", "pic.png", "notes/pic.png"],
    ["notes/day.md", "./img/a%20b.png", "notes/img/a b.png"],
    ["notes/deep/day.md", "../../top.md", "top.md"],
    ["day.md", "a//b.md", "a/b.md"],
  ])("from %s, %s leads to %s", (document, reference, path) => {
    expect(resolveReference(document, reference)).toEqual({ ok: true, path });
  });

  it.each([
    ["day.md", "../outside.md"],
    ["day.md", "/abs.md"],
    ["day.md", "https://example.com/a.png"],
    ["day.md", "a\\b.md"],
    ["day.md", "%E0%A4%A"],
    ["day.md", ""],
  ])("from %s, refuses %j", (document, reference) => {
    expect(resolveReference(document, reference)).toBeNull();
  });

  it("still applies the path check to what it resolves", () => {
    const result = resolveReference("notes/day.md", "con.md");
    expect(result?.ok).toBe(false);
  });
});
