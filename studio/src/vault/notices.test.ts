import { describe, expect, it } from "vitest";
import { VaultOperationError } from "./errors";
import { targetFolder, untitledName, withExtension } from "./entry-names";
import { exportNotice } from "./export-notice";
import { describeOpenFailure, openFailureNotice } from "./open-failure";
import type { LibraryEntry } from "./wire";

describe("the open failure message table", () => {
  const root = "/home/ada/Plain";
  it.each([
    [
      "already_exists with detail",
      new VaultOperationError(
        "already_exists",
        "This folder overlaps ‘Notes’. …",
        "/home/ada/Notes",
      ),
      false,
      { message: "This folder overlaps ‘Notes’. …", enclosingRoot: "/home/ada/Notes" },
    ],
    [
      "already_exists without detail",
      new VaultOperationError("already_exists"),
      false,
      { message: "This folder overlaps another Vault. Choose another folder." },
    ],
    [
      "identity_collision",
      new VaultOperationError("identity_collision", "native words"),
      false,
      {
        message:
          "This Vault is already open at another location. Disconnect it before opening this location.",
      },
    ],
    [
      "vault_locked",
      new VaultOperationError("vault_locked", "x", "v1"),
      false,
      { message: "This Vault is in use. Close it in the other TAVO window, then try again." },
    ],
    [
      "vault_unavailable for the chosen folder",
      new VaultOperationError("vault_unavailable", "not a Vault", root),
      false,
      {
        message:
          "This folder is not a usable TAVO Vault. Choose another folder, or use Create new Vault for an ordinary folder.",
        adoptableRoot: root,
      },
    ],
    [
      "vault_unavailable with a trailing separator",
      new VaultOperationError("vault_unavailable", "not a Vault", `${root}/`),
      false,
      {
        message:
          "This folder is not a usable TAVO Vault. Choose another folder, or use Create new Vault for an ordinary folder.",
        adoptableRoot: root,
      },
    ],
    [
      "vault_unavailable while creating",
      new VaultOperationError("vault_unavailable", "x", root),
      true,
      {
        message:
          "This folder is not a usable TAVO Vault. Choose another folder, or use Create new Vault for an ordinary folder.",
      },
    ],
    [
      "vault_unavailable for another folder",
      new VaultOperationError("vault_unavailable", "too large", "/elsewhere"),
      false,
      {
        message:
          "This folder is not a usable TAVO Vault. Choose another folder, or use Create new Vault for an ordinary folder.",
      },
    ],
    [
      "another code",
      new VaultOperationError("permission_denied", "x"),
      false,
      {
        message:
          "This Vault could not be opened. Check that its folder is available and accessible, then try again.",
      },
    ],
    [
      "not a VaultOperationError",
      new TypeError("boom"),
      false,
      {
        message:
          "This Vault could not be opened. Check that its folder is available, or choose another folder.",
      },
    ],
  ])("describes %s", (_case, error, creating, expected) => {
    expect(describeOpenFailure(error, root, creating)).toEqual(expected);
  });
});

describe("the open failure notice", () => {
  it("offers the enclosing Vault by name", () => {
    const notice = openFailureNotice({ message: "m", enclosingRoot: "/home/ada/Notes" }, true);
    expect(notice.title).toBe("This folder overlaps ‘Notes’.");
    expect(notice.body).toEqual([
      "Disconnect that Vault before changing its boundary.",
      "Your files and writing are unchanged.",
    ]);
    expect(notice.actions.map((a) => a.label)).toEqual([
      "Open Notes instead",
      "Choose another folder",
      "Keep this Vault",
    ]);
  });

  it("offers to adopt a plain folder", () => {
    const notice = openFailureNotice({ message: "m", adoptableRoot: "/p" }, false);
    expect(notice.title).toBe("Use this folder as a Vault");
    expect(notice.actions.map((a) => a.label)).toEqual([
      "Open it as a TAVO Vault",
      "Choose another folder",
    ]);
  });

  it("says the Vault could not open otherwise", () => {
    const notice = openFailureNotice({ message: "The message." }, false);
    expect(notice.title).toBe("This Vault could not open");
    expect(notice.body).toEqual(["The message.", "Your files and writing are unchanged."]);
  });
});

describe("new entry names", () => {
  it.each([
    ["document", 1, "Untitled.md"],
    ["document", 3, "Untitled 3.md"],
    ["canvas", 1, "Untitled Canvas.canvas"],
    ["canvas", 2, "Untitled Canvas 2.canvas"],
  ] as const)("the %s name %i is %s", (kind, n, name) => {
    expect(untitledName(kind, n)).toBe(name);
  });

  it.each([
    ["document", "Plan", "Plan.md"],
    ["document", "Plan.MD", "Plan.MD"],
    ["document", "Plan.md.txt", "Plan.md.txt.md"],
    ["canvas", "Map", "Map.canvas"],
    ["canvas", "Map.Canvas", "Map.Canvas"],
  ] as const)("a %s named %s is stored as %s", (kind, name, stored) => {
    expect(withExtension(kind, name)).toBe(stored);
  });

  const folder = (path: string): LibraryEntry => ({
    path,
    name: path,
    kind: "folder",
    byteSize: 0,
    modifiedAt: 0,
  });
  it.each([
    [["notes", "drafts", "old"], "notes"],
    [[null, "drafts", "old"], "drafts"],
    [["gone", undefined, "old"], "old"],
    [[null, null, "gone"], ""],
    [[null, "", "old"], ""],
  ] as const)("new entries go to the first existing of %j: %j", (candidates, expected) => {
    expect(targetFolder(candidates, [folder("notes"), folder("drafts"), folder("old")])).toBe(
      expected,
    );
  });
});

describe("the export notice", () => {
  it.each([
    [
      { destination: "/backup/Notes", filesCopied: 1, skipped: [] },
      "1 file copied to /backup/Notes.",
    ],
    [
      { destination: "/backup/Notes", filesCopied: 0, skipped: [] },
      "0 files copied to /backup/Notes.",
    ],
    [
      {
        destination: "/b/Notes",
        filesCopied: 12,
        skipped: [
          { reason: "tavo-directory", path: ".tavo" },
          { reason: "unsupported-link", path: "media/link" },
          { reason: "not-a-durable-record", path: ".tavo/threads" },
        ],
      },
      "12 files copied to /b/Notes. Not included: TAVO's own records, media/link (a link), .tavo/threads",
    ],
  ])("reads %j as %s", (result, text) => {
    expect(exportNotice(result)).toBe(text);
  });
});
