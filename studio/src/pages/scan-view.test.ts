import { describe, expect, it } from "vitest";
import type { VaultSnapshot } from "../vault/vault-state";
import { explorerTexts } from "./messages";
import { explorerStatus, scanView } from "./scan-view";
import { scanOf, testVaultId } from "./test-scans";

type Parts = Pick<VaultSnapshot, "vault" | "contents" | "attempt">;

const open: VaultSnapshot["vault"] = {
  phase: "open",
  descriptor: { vaultId: testVaultId, root: "/w/Writing", name: "Writing" },
  origin: "opened",
  recovery: { status: "checked", report: [] },
  retrying: false,
};
const idle: VaultSnapshot["attempt"] = { status: "idle" };
const scan = scanOf(["Notes/", "Notes/a.md"]);

const text = (parts: Parts) => {
  const status = explorerStatus(parts, explorerTexts);
  return status.status === "message" ? status.text : `tree of ${status.index.entries.length}`;
};

describe("what the explorer shows", () => {
  it.each<[string, Parts, string]>([
    [
      "no Vault",
      { vault: { phase: "closed" }, contents: { status: "idle" }, attempt: idle },
      "Your projects and documents appear here once a Vault is open.",
    ],
    [
      "opening",
      {
        vault: { phase: "closed" },
        contents: { status: "idle" },
        attempt: { status: "opening", step: "opening" },
      },
      "Opening the Vault…",
    ],
    [
      "checking",
      {
        vault: open,
        contents: { status: "ready", scan },
        attempt: { status: "opening", step: "recovering" },
      },
      "Checking for unsaved work…",
    ],
    [
      "not read yet",
      { vault: open, contents: { status: "idle" }, attempt: idle },
      "Reading the Vault…",
    ],
    [
      "reading",
      { vault: open, contents: { status: "loading" }, attempt: idle },
      "Reading the Vault…",
    ],
    [
      "unreadable",
      {
        vault: open,
        contents: { status: "failed", message: "This Vault could not be read." },
        attempt: idle,
      },
      "This Vault could not be read.",
    ],
    [
      "empty",
      { vault: open, contents: { status: "ready", scan: scanOf([]) }, attempt: idle },
      "This Vault is empty.",
    ],
    ["read", { vault: open, contents: { status: "ready", scan }, attempt: idle }, "tree of 2"],
    [
      "read again after a change",
      { vault: open, contents: { status: "loading", previous: scan }, attempt: idle },
      "tree of 2",
    ],
  ])("%s", (_, parts, expected) => {
    expect(text(parts)).toBe(expected);
  });

  it("a failed opening attempt leaves the open Vault's tree", () => {
    const parts: Parts = {
      vault: open,
      contents: { status: "ready", scan },
      attempt: { status: "failed", failure: { message: "x" } as never, mode: {} },
    };
    expect(text(parts)).toBe("tree of 2");
  });
});

describe("the pages' view of the scan", () => {
  it("shares one index between readers of the same scan", () => {
    const a = scanView({ vault: open, contents: { status: "ready", scan } });
    const b = scanView({ vault: open, contents: { status: "loading", previous: scan } });
    expect(a.status === "ready" && b.status === "ready" && a.index === b.index).toBe(true);
  });
});
