import { describe, expect, it } from "vitest";
import { VaultAdapter } from "./adapter";
import { VaultOperationError } from "./errors";
import { TestTransport } from "./test-transport";

const descriptor = {
  vaultId: "v1",
  name: "Notes",
  root: "/home/ada/Notes",
  schemaVersion: 1,
  createdAt: "2025-01-01T00:00:00Z",
};

describe("the Vault adapter on the wire", () => {
  it("sends exactly the arguments of each command", async () => {
    const transport = new TestTransport()
      .on("vault_open", () => ({ descriptor, origin: "adopted" }))
      .on("vault_create", () => ({ descriptor, origin: "created" }))
      .on("vault_save_document", () => ({ contentHash: "sha256:ab", modifiedAt: 5, byteSize: 2 }))
      .on("vault_list_folder", () => ({ path: "", entries: [] }))
      .on("vault_move_entry", () => ({ path: "b/a.md", name: "a.md", kind: "markdown" }));
    const adapter = new VaultAdapter(transport);
    await adapter.openVault("/r", true, ["/k"]);
    await adapter.createVault("/r", []);
    await adapter.saveDocument("v1", {
      relativePath: "a.md",
      expectedBaseHash: "sha256:00",
      markdown: "x",
      operationId: "op-1",
    });
    await adapter.listFolder("v1", null);
    await adapter.moveEntry("v1", "a.md", "");
    expect(transport.calls).toEqual([
      { command: "vault_open", args: { root: "/r", adoptIfPlain: true, knownRoots: ["/k"] } },
      { command: "vault_create", args: { root: "/r", knownRoots: [] } },
      {
        command: "vault_save_document",
        args: {
          vaultId: "v1",
          input: {
            relativePath: "a.md",
            expectedBaseHash: "sha256:00",
            markdown: "x",
            operationId: "op-1",
          },
        },
      },
      { command: "vault_list_folder", args: { vaultId: "v1", path: null } },
      { command: "vault_move_entry", args: { vaultId: "v1", path: "a.md", destinationFolder: "" } },
    ]);
  });

  it("reads the fields the Studio uses and defaults the rest", async () => {
    const transport = new TestTransport()
      .on("vault_open", () => ({
        descriptor: { vaultId: "v1", root: "/home/ada/Notes" },
        origin: "weird",
      }))
      .on("vault_scan", () => ({
        vaultId: "v1",
        entries: [
          { path: "a.md", name: "a.md", kind: "markdown", byteSize: 3, modifiedAt: 9 },
          { path: "link", kind: "unsupported-link", issue: "This is a symbolic link." },
          { name: "no path" },
          { path: "odd.bin", kind: "mystery", byteSize: -4 },
        ],
        truncated: true,
      }))
      .on("vault_read_entry_bytes", () => null)
      .on("vault_pick_directory", () => null);
    const adapter = new VaultAdapter(transport);
    expect(await adapter.openVault("/r", false, [])).toEqual({
      descriptor: { vaultId: "v1", root: "/home/ada/Notes", name: "Notes" },
      origin: "opened",
    });
    const scan = await adapter.scan("v1");
    expect(scan.truncated).toBe(true);
    expect(scan.entries).toEqual([
      { path: "a.md", name: "a.md", kind: "markdown", byteSize: 3, modifiedAt: 9 },
      {
        path: "link",
        name: "link",
        kind: "unsupported-link",
        byteSize: 0,
        modifiedAt: 0,
        issue: "This is a symbolic link.",
      },
      { path: "odd.bin", name: "odd.bin", kind: "other-file", byteSize: 0, modifiedAt: 0 },
    ]);
    expect(await adapter.readEntryBytes("v1", "a.png")).toBeNull();
    expect(await adapter.pickDirectory()).toBeNull();
  });

  it.each([
    [
      "a text rejection",
      () => {
        throw "Invalid argument root for vault_open";
      },
      "unknown_io",
      "Invalid argument root for vault_open",
    ],
    [
      "an error record",
      () => {
        throw { code: "vault_locked", detail: "busy", path: "v1" };
      },
      "vault_locked",
      "busy",
    ],
    [
      "an answer without a Vault id",
      () => ({ descriptor: { root: "/r" }, origin: "opened" }),
      "unknown_io",
      "The program answered in a form this Studio cannot read.",
    ],
    [
      "no answer at all",
      () => undefined,
      "unknown_io",
      "The program answered in a form this Studio cannot read.",
    ],
  ])("fails with a VaultOperationError for %s", async (_case, handler, code, detail) => {
    const adapter = new VaultAdapter(new TestTransport().on("vault_open", handler));
    const error = await adapter.openVault("/r", false, []).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(VaultOperationError);
    expect([(error as VaultOperationError).code, (error as VaultOperationError).detail]).toEqual([
      code,
      detail,
    ]);
  });
});
