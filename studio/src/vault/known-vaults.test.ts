import { describe, expect, it } from "vitest";
import {
  forgetVault,
  readRecency,
  readVaultRegistry,
  readWorkingFolders,
  recordRecent,
  rememberVault,
  setWorkingFolder,
  type VaultRegistry,
} from "./known-vaults";

const known = (n: number) => ({
  vaultId: `v${n}`,
  root: `/vaults/${n}`,
  name: `Vault ${n}`,
  lastOpenedAt: n,
});

describe("known Vaults", () => {
  it("reads a valid list with its active Vault", () => {
    const section = { version: 1, vaults: [known(2), known(1)], activeVaultId: "v1" };
    expect(readVaultRegistry(section)).toEqual({
      vaults: [known(2), known(1)],
      activeVaultId: "v1",
    });
  });

  it.each([
    ["an entry without root", { vaultId: "v9", name: "x", lastOpenedAt: 1 }],
    ["an empty name", { vaultId: "v9", root: "/r", name: "", lastOpenedAt: 1 }],
    ["a time as text", { vaultId: "v9", root: "/r", name: "x", lastOpenedAt: "1" }],
    ["a non-finite time", { vaultId: "v9", root: "/r", name: "x", lastOpenedAt: null }],
  ])("discards the whole list for %s", (_case, bad) => {
    const section = { version: 1, vaults: [known(1), bad], activeVaultId: "v1" };
    expect(readVaultRegistry(section)).toEqual({ vaults: [], activeVaultId: null });
  });

  it("reads an active id that is not listed as none", () => {
    expect(
      readVaultRegistry({ version: 1, vaults: [known(1)], activeVaultId: "v7" }).activeVaultId,
    ).toBeNull();
  });

  it("puts the opened Vault at the head, replacing its older entry", () => {
    const registry: VaultRegistry = { vaults: [known(1), known(2)], activeVaultId: "v1" };
    const next = rememberVault(registry, { vaultId: "v2", root: "/moved/2", name: "Two" }, 99);
    expect(next.vaults.map((v) => [v.vaultId, v.root, v.lastOpenedAt])).toEqual([
      ["v2", "/moved/2", 99],
      ["v1", "/vaults/1", 1],
    ]);
    expect(next.activeVaultId).toBe("v2");
  });

  it("pushes the least recently opened Vault off when a thirteenth opens", () => {
    let registry: VaultRegistry = { vaults: [], activeVaultId: null };
    for (let n = 1; n <= 13; n += 1) registry = rememberVault(registry, known(n), n);
    expect(registry.vaults).toHaveLength(12);
    expect(registry.vaults[0]?.vaultId).toBe("v13");
    expect(registry.vaults.some((v) => v.vaultId === "v1")).toBe(false);
  });

  it("forgets a Vault and its active mark", () => {
    expect(forgetVault({ vaults: [known(1), known(2)], activeVaultId: "v1" }, "v1")).toEqual({
      vaults: [known(2)],
      activeVaultId: null,
    });
  });
});

describe("recent documents", () => {
  const doc = (path: string, openedAt: number) => ({ path, title: path, openedAt });

  it("drops invalid entries one by one", () => {
    const section = {
      version: 1,
      vaults: { v1: [doc("a.md", 2), { path: "b.md" }, doc("c.md", 1)], v2: "nope" },
    };
    expect(readRecency(section)).toEqual({ v1: [doc("a.md", 2), doc("c.md", 1)] });
  });

  it("puts a document at the head, removing its older entry, and keeps 12", () => {
    let recency = {};
    for (let n = 1; n <= 13; n += 1) recency = recordRecent(recency, "v1", `${n}.md`, `${n}`, n);
    recency = recordRecent(recency, "v1", "5.md", "Five", 20);
    const list = (recency as Record<string, { path: string }[]>)["v1"] ?? [];
    expect(list.map((e) => e.path)).toEqual([
      "5.md",
      "13.md",
      "12.md",
      "11.md",
      "10.md",
      "9.md",
      "8.md",
      "7.md",
      "6.md",
      "4.md",
      "3.md",
      "2.md",
    ]);
  });

  it("keeps the 8 Vaults whose newest entry is most recent", () => {
    let recency = {};
    for (let n = 1; n <= 9; n += 1) recency = recordRecent(recency, `v${n}`, "a.md", "a", n * 10);
    recency = recordRecent(recency, "v1", "b.md", "b", 100);
    expect(Object.keys(recency).sort()).toEqual(["v1", "v3", "v4", "v5", "v6", "v7", "v8", "v9"]);
  });
});

describe("working folders", () => {
  it("keeps the 8 most recently used Vaults, dropping the oldest first", () => {
    let folders = readWorkingFolders(undefined);
    for (let n = 1; n <= 9; n += 1) folders = setWorkingFolder(folders, `v${n}`, `f${n}`);
    folders = setWorkingFolder(folders, "v2", "again");
    expect(folders.order).toEqual(["v3", "v4", "v5", "v6", "v7", "v8", "v9", "v2"]);
    expect(folders.vaults["v2"]).toBe("again");
    expect(folders.vaults["v1"]).toBeUndefined();
  });

  it("reads the root as an empty folder and skips invalid entries", () => {
    const folders = readWorkingFolders({
      version: 1,
      vaults: { v1: "", v2: 7, v3: "notes" },
      order: ["v3", "v1", "v9"],
    });
    expect(folders).toEqual({ vaults: { v1: "", v3: "notes" }, order: ["v3", "v1"] });
  });
});
