import { describe, expect, it } from "vitest";
import { VaultAdapter } from "../vault/adapter";
import { VaultChangeEvents } from "../vault/change-events";
import { vaultErrorCodes, type VaultErrorCode } from "../vault/errors";
import { TestTransport } from "../vault/test-transport";
import { DraftRefusal, DraftStore } from "./draft-store";
import { DocumentPersistence, OperationIds } from "./persistence";
import type { FailureReason } from "./save-types";

const snapshot = { documentId: "doc_1", text: "# Text\r\n", revision: 3 };
const saved = (args: Record<string, unknown>) => ({
  vaultId: "v1",
  tavoId: null,
  relativePath: (args["input"] as { relativePath: string }).relativePath,
  contentHash: "sha256:new",
  modifiedAt: 1,
  byteSize: 8,
  operationId: (args["input"] as { operationId: string }).operationId,
});

function persistence(transport: TestTransport, now = () => 1_700_000_000_000) {
  const adapter = new VaultAdapter(transport);
  return new DocumentPersistence(adapter, new VaultChangeEvents(transport), new OperationIds(now));
}

describe("saving through the Vault client", () => {
  it("sends the path, the expected hash, the text and a fresh operation id", async () => {
    const transport = new TestTransport().on("vault_save_document", saved);
    const p = persistence(transport);
    expect(await p.save("v1:notes/a.md", snapshot, "sha256:base")).toEqual({
      kind: "saved",
      digest: "sha256:new",
    });
    await p.save("v1:notes/a.md", snapshot, "sha256:new");
    expect(transport.calls.map((c) => c.args)).toEqual([
      {
        vaultId: "v1",
        input: {
          relativePath: "notes/a.md",
          expectedBaseHash: "sha256:base",
          markdown: "# Text\r\n",
          operationId: "op-loyw3v28-1",
        },
      },
      {
        vaultId: "v1",
        input: {
          relativePath: "notes/a.md",
          expectedBaseHash: "sha256:new",
          markdown: "# Text\r\n",
          operationId: "op-loyw3v28-2",
        },
      },
    ]);
  });

  it("fails as not-found without calling anything when there is no base hash", async () => {
    const transport = new TestTransport();
    expect(await persistence(transport).save("v1:a.md", snapshot, null)).toEqual({
      kind: "failed",
      reason: "not-found",
    });
    expect(transport.calls).toHaveLength(0);
  });

  it("turns external_modification into a conflict with the hash now on disk", async () => {
    const transport = new TestTransport()
      .on("vault_save_document", () => {
        throw { code: "external_modification", detail: "changed", path: "a.md" };
      })
      .on("vault_document_status", () => ({ exists: true, contentHash: "sha256:disk" }));
    expect(await persistence(transport).save("v1:a.md", snapshot, "sha256:base")).toEqual({
      kind: "conflict",
      storedDigest: "sha256:disk",
    });
    expect(transport.calls[1]).toEqual({
      command: "vault_document_status",
      args: { vaultId: "v1", path: "a.md" },
    });
  });

  it.each([
    ["the status call fails", () => Promise.reject({ code: "unknown_io" })],
    ["the file is gone by then", () => ({ exists: false, contentHash: null })],
  ])("reports unknown when %s after external_modification", async (_name, status) => {
    const transport = new TestTransport()
      .on("vault_save_document", () => {
        throw { code: "external_modification" };
      })
      .on("vault_document_status", status);
    expect(await persistence(transport).save("v1:a.md", snapshot, "sha256:base")).toEqual({
      kind: "failed",
      reason: "unknown",
    });
  });

  const expectedReasons: Record<Exclude<VaultErrorCode, "external_modification">, FailureReason> = {
    permission_denied: "permission-denied",
    read_only_filesystem: "permission-denied",
    disk_full: "disk-full",
    not_found: "not-found",
    vault_locked: "locked",
    vault_unavailable: "unavailable",
    path_invalid: "unavailable",
    path_escapes_vault: "unavailable",
    identity_collision: "unavailable",
    unsupported_filesystem: "unavailable",
    already_exists: "unknown",
    replace_failed: "unknown",
    verification_failed: "unknown",
    recovery_required: "unknown",
    unknown_io: "unknown",
  };

  it.each(vaultErrorCodes.filter((c) => c !== "external_modification"))(
    "maps the code %s to its reason",
    async (code) => {
      const transport = new TestTransport().on("vault_save_document", () => {
        throw { code, detail: "d" };
      });
      const outcome = await persistence(transport).save("v1:a.md", snapshot, "sha256:b");
      expect(outcome).toEqual({
        kind: "failed",
        reason: expectedReasons[code as keyof typeof expectedReasons],
      });
    },
  );

  it.each([
    ["a plain text", "the worker stopped"],
    ["an unknown code", { code: "exploded" }],
  ])("treats %s as unknown", async (_name, rejection) => {
    const transport = new TestTransport().on("vault_save_document", () => {
      throw rejection;
    });
    expect(await persistence(transport).save("v1:a.md", snapshot, "sha256:b")).toEqual({
      kind: "failed",
      reason: "unknown",
    });
  });
});

describe("reading, status and change events", () => {
  it('opens a document with its hash, and an id of "" when it has none', async () => {
    const transport = new TestTransport().on("vault_read_document", (args) => ({
      vaultId: "v1",
      tavoId: args["path"] === "a.md" ? "doc_x" : null,
      relativePath: args["path"],
      content: "text",
      contentHash: "sha256:1",
      modifiedAt: 0,
      byteSize: 4,
    }));
    const p = persistence(transport);
    expect(await p.open("v1:a.md")).toEqual({
      text: "text",
      digest: "sha256:1",
      documentId: "doc_x",
    });
    expect((await p.open("v1:b.md")).documentId).toBe("");
  });

  it("answers the current digest, null for a missing file, and rejects when unknown", async () => {
    let answer: unknown = { exists: true, contentHash: "sha256:now" };
    const transport = new TestTransport().on("vault_document_status", () => answer);
    const p = persistence(transport);
    expect(await p.currentDigest("v1:a.md")).toBe("sha256:now");
    answer = { exists: false, contentHash: null };
    expect(await p.currentDigest("v1:a.md")).toBeNull();
    answer = Promise.reject({ code: "path_invalid" });
    await expect(p.currentDigest("v1:a.md")).rejects.toMatchObject({ code: "path_invalid" });
  });

  it("calls a watcher for its own file and on overflow, never for another file", () => {
    const transport = new TestTransport();
    const p = persistence(transport);
    const seen: string[] = [];
    const stop = p.watch("v1:notes/a.md", () => seen.push("a"));
    transport.emit("vault://changed", { vaultId: "v1", paths: ["notes/b.md"] });
    transport.emit("vault://changed", { vaultId: "v1", paths: ["notes/a.md"] });
    transport.emit("vault://changed", { vaultId: "v1", paths: [] });
    stop();
    transport.emit("vault://changed", { vaultId: "v1", paths: ["notes/a.md"] });
    expect(seen).toEqual(["a", "a"]);
  });
});

describe("operation ids", () => {
  it("are op-<time in base 36>-<counter in base 36>, counting from 1", () => {
    let now = 35;
    const ids = new OperationIds(() => now);
    expect(ids.next()).toBe("op-z-1");
    now = 36;
    for (let i = 0; i < 34; i += 1) ids.next();
    expect(ids.next()).toBe("op-10-10");
  });
});

describe("the draft store", () => {
  const stored = (args: Record<string, unknown>) => ({
    schemaVersion: 1,
    vaultId: "v1",
    ...(args["tavoId"] === null ? {} : { tavoId: args["tavoId"] }),
    relativePath: args["path"],
    baseContentHash: args["baseContentHash"],
    recoveryContentHash: "sha256:draft",
    markdown: args["markdown"],
    savedAt: "2026-01-02T03:04:05Z",
  });

  it("writes a draft of the open Vault with its identity and base hash", async () => {
    const transport = new TestTransport().on("vault_write_recovery_draft", stored);
    const store = new DraftStore(new VaultAdapter(transport), () => "v1");
    const draft = await store.write({
      locator: "v1:notes/a.md",
      documentId: "",
      baseDigest: "sha256:base",
      text: "unsaved",
    });
    expect(transport.calls[0]?.args).toEqual({
      vaultId: "v1",
      path: "notes/a.md",
      tavoId: null,
      baseContentHash: "sha256:base",
      markdown: "unsaved",
    });
    expect(draft).toEqual({
      locator: "v1:notes/a.md",
      documentId: "",
      baseDigest: "sha256:base",
      draftDigest: "sha256:draft",
      text: "unsaved",
      savedAt: "2026-01-02T03:04:05Z",
    });
  });

  it.each([
    ["no Vault is open", null, "no Vault is open, so there is nowhere to checkpoint"],
    ["another Vault is open", "v2", "document v1:a.md does not belong to the open Vault v2"],
  ])("refuses writing and discarding when %s", async (_name, open, message) => {
    const transport = new TestTransport();
    const store = new DraftStore(new VaultAdapter(transport), () => open);
    const write = store.write({ locator: "v1:a.md", documentId: "", baseDigest: "", text: "" });
    await expect(write).rejects.toThrow(new DraftRefusal(message));
    await expect(store.discard("v1:a.md")).rejects.toThrow(message);
    expect(transport.calls).toHaveLength(0);
  });

  it("lists drafts as locators of the open Vault and discards by path", async () => {
    const transport = new TestTransport()
      .on("vault_list_recovery_drafts", () => [
        stored({ path: "a.md", tavoId: "doc_a", baseContentHash: "", markdown: "x" }),
      ])
      .on("vault_discard_recovery_draft", () => null);
    const store = new DraftStore(new VaultAdapter(transport), () => "v1");
    expect(await store.list()).toEqual([
      {
        locator: "v1:a.md",
        documentId: "doc_a",
        baseDigest: "",
        draftDigest: "sha256:draft",
        text: "x",
        savedAt: "2026-01-02T03:04:05Z",
      },
    ]);
    await store.discard("v1:a.md");
    expect(transport.calls.at(-1)).toEqual({
      command: "vault_discard_recovery_draft",
      args: { vaultId: "v1", path: "a.md" },
    });
  });
});
