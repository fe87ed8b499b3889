import { describe, expect, it } from "vitest";
import { TestTransport } from "../vault/test-transport";
import { syncSettingsTexts } from "./messages";
import { SyncClient, syncProgressEvent } from "./sync-client";
import { readFailure, readStatus, SyncFailure } from "./sync-wire";
import { wireStatus } from "./test-sync";

describe("the wire arguments", () => {
  it("sends the settings exactly, with null keeping the stored password", async () => {
    const transport = new TestTransport().on("sync_settings_write", () => ({ configured: true }));
    const client = new SyncClient(transport);
    const setup = await client.writeSettings("v1", {
      serverAddress: "http://127.0.0.1:8080/dav",
      userName: "ada",
      password: null,
      remoteFolder: "/notes",
      deviceName: "desk",
      intervalMinutes: 30,
      keepPassword: "session",
    });
    expect(transport.calls).toEqual([
      {
        command: "sync_settings_write",
        args: {
          vaultId: "v1",
          serverAddress: "http://127.0.0.1:8080/dav",
          userName: "ada",
          remoteFolder: "/notes",
          deviceName: "desk",
          intervalMinutes: 30,
          password: null,
          keepPassword: "session",
        },
      },
    ]);
    // Fields the answer left out take their defaults.
    expect(setup).toMatchObject({ configured: true, passwordKept: "none", intervalMinutes: 15 });
  });

  it("names the Vault on every status command", async () => {
    const transport = new TestTransport();
    for (const command of ["sync_start", "sync_stop", "sync_forget", "sync_now", "sync_pause"])
      transport.on(command, () => wireStatus("v1"));
    transport.on("sync_resolve_deletions", () => wireStatus("v1"));
    const client = new SyncClient(transport);
    await client.start("v1");
    await client.stop("v1");
    await client.forget("v1");
    await client.syncNow("v1");
    await client.pause("v1");
    await client.resolveDeletions("v1", "delete-here");
    expect(transport.calls.map((c) => [c.command, c.args])).toEqual([
      ["sync_start", { vaultId: "v1" }],
      ["sync_stop", { vaultId: "v1" }],
      ["sync_forget", { vaultId: "v1" }],
      ["sync_now", { vaultId: "v1" }],
      ["sync_pause", { vaultId: "v1" }],
      ["sync_resolve_deletions", { vaultId: "v1", choice: "delete-here" }],
    ]);
  });

  it("turns a refusal into its code and sentence", async () => {
    const transport = new TestTransport().on("sync_settings_write", () => {
      throw {
        code: "keyring_unavailable",
        message: "No keyring answered, so the password cannot be kept.",
      };
    });
    const failure = await new SyncClient(transport)
      .writeSettings("v1", {
        serverAddress: "a",
        userName: "b",
        password: "c",
        remoteFolder: "/",
        deviceName: "d",
        intervalMinutes: 5,
        keepPassword: "keyring",
      })
      .catch((reason: unknown) => reason);
    expect(failure).toBeInstanceOf(SyncFailure);
    expect(failure).toMatchObject({
      code: "keyring_unavailable",
      message: "No keyring answered, so the password cannot be kept.",
    });
  });

  it("passes on only readable progress events", () => {
    const transport = new TestTransport();
    const seen: string[] = [];
    new SyncClient(transport).onProgress((status) =>
      seen.push(`${status.vaultId}:${status.phase}`),
    );
    transport.emit(syncProgressEvent, wireStatus("v1", { phase: "syncing" }));
    transport.emit(syncProgressEvent, "garbage");
    transport.emit(syncProgressEvent, { phase: "idle" });
    expect(seen).toEqual(["v1:syncing"]);
  });
});

describe("reading failures", () => {
  it.each([
    [
      "a sync error",
      { code: "invalid_settings", message: "Enter an http or https address." },
      "invalid_settings",
      "Enter an http or https address.",
    ],
    [
      "a Vault error",
      { code: "vault_unavailable", detail: "The Vault is not open." },
      "vault_unavailable",
      "The Vault is not open.",
    ],
    ["a bare text", "missing argument vaultId", "unknown", "missing argument vaultId"],
    ["a record without words", { code: "x" }, "x", syncSettingsTexts.failed],
    ["nothing", undefined, "unknown", syncSettingsTexts.failed],
  ])("%s", (_name, reason, code, message) => {
    expect(readFailure(reason)).toMatchObject({ code, message });
  });
});

describe("reading a status", () => {
  it("keeps the items that can be acted on and drops the rest", () => {
    const status = readStatus(
      wireStatus("v1", {
        phase: "attention",
        progress: { done: 3, total: 0 },
        attention: [
          { id: "c1", kind: "conflict", path: "a.md", copyPath: "a (conflict).md", message: "m" },
          { id: "c2", kind: "conflict", path: "a.md", message: "no copy" },
          { id: "d1", kind: "deletions", count: 4, message: "held" },
          { id: "f1", kind: "failure", code: "auth", message: "refused" },
          { id: "x", kind: "mystery" },
          { kind: "failure", message: "no id" },
        ],
      }),
    );
    expect(status.progress).toBeNull();
    expect(status.attention).toEqual([
      { id: "c1", kind: "conflict", path: "a.md", copyPath: "a (conflict).md", message: "m" },
      { id: "d1", kind: "deletions", count: 4, message: "held" },
      { id: "f1", kind: "failure", code: "auth", message: "refused", canCreateFolder: false },
    ]);
  });

  it("reads an unknown phase as off and odd numbers as absent", () => {
    expect(
      readStatus({ vaultId: "v1", phase: "dancing", lastSyncedAt: "yesterday", retryAt: NaN }),
    ).toMatchObject({ phase: "off", lastSyncedAt: null, retryAt: null, configured: false });
  });
});
