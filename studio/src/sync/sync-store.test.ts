import { describe, expect, it } from "vitest";
import { deferred, TestTransport } from "../vault/test-transport";
import { SyncClient, syncProgressEvent } from "./sync-client";
import { SyncStore } from "./sync-store";
import { settle, TestVault, wireStatus } from "./test-sync";

function storeOver(transport: TestTransport, vault = new TestVault("v1")) {
  const store = new SyncStore(new SyncClient(transport), vault);
  const stop = store.start();
  return { store, vault, stop };
}

describe("following the open Vault", () => {
  it("asks for the status of the Vault that opens and follows its progress", async () => {
    const transport = new TestTransport().on("sync_status", (args) =>
      wireStatus(String(args["vaultId"])),
    );
    const { store } = storeOver(transport);
    await settle();
    expect(store.getSnapshot().status?.phase).toBe("idle");
    transport.emit(
      syncProgressEvent,
      wireStatus("v1", { phase: "syncing", progress: { done: 1, total: 9 } }),
    );
    expect(store.getSnapshot().status).toMatchObject({
      phase: "syncing",
      progress: { done: 1, total: 9 },
    });
    // Another Vault's progress is not this window's business.
    transport.emit(syncProgressEvent, wireStatus("v2", { phase: "offline" }));
    expect(store.getSnapshot().status?.phase).toBe("syncing");
  });

  it("drops an answer that arrives after the Vault changed", async () => {
    const late = deferred<unknown>();
    const transport = new TestTransport().on("sync_status", (args) =>
      args["vaultId"] === "v1" ? late.promise : wireStatus("v2", { phase: "paused", paused: true }),
    );
    const { store, vault } = storeOver(transport);
    vault.open("v2");
    await settle();
    late.resolve(wireStatus("v1", { phase: "attention" }));
    await settle();
    expect(store.getSnapshot()).toMatchObject({ vaultId: "v2", status: { phase: "paused" } });
  });

  it("stops listening when no Vault is open and forgets the status", async () => {
    const transport = new TestTransport().on("sync_status", () => wireStatus("v1"));
    const { store, vault, stop } = storeOver(transport);
    await settle();
    vault.open(null);
    expect(store.getSnapshot()).toMatchObject({ vaultId: null, status: null });
    expect(transport.listeners.get(syncProgressEvent)?.size ?? 0).toBe(0);
    vault.open("v1");
    await settle();
    expect(transport.listeners.get(syncProgressEvent)?.size).toBe(1);
    stop();
    expect(transport.listeners.get(syncProgressEvent)?.size).toBe(0);
  });
});

describe("the writer's actions", () => {
  it("applies the answer of Pause and shows the sentence of a refusal", async () => {
    const transport = new TestTransport()
      .on("sync_status", () => wireStatus("v1"))
      .on("sync_pause", () => wireStatus("v1", { phase: "paused", paused: true }))
      .on("sync_now", () => {
        throw { code: "offline", message: "The server cannot be reached. TAVO will try again." };
      });
    const { store } = storeOver(transport);
    await settle();
    expect(await store.pause()).toBe(true);
    expect(store.getSnapshot()).toMatchObject({ busy: false, status: { phase: "paused" } });
    expect(await store.syncNow()).toBe(false);
    expect(store.getSnapshot()).toMatchObject({
      busy: false,
      message: "The server cannot be reached. TAVO will try again.",
      status: { phase: "paused" },
    });
  });

  it("creates the missing folder from the stored settings before trying again", async () => {
    const transport = new TestTransport()
      .on("sync_status", () => wireStatus("v1"))
      .on("sync_settings_read", () => ({
        configured: true,
        serverAddress: "http://127.0.0.1:1/dav",
        userName: "ada",
        remoteFolder: "/notes",
      }))
      .on("sync_create_remote_folder", () => ({}))
      .on("sync_now", () => wireStatus("v1", { phase: "syncing" }));
    const { store } = storeOver(transport);
    await settle();
    const item = {
      id: "f",
      kind: "failure" as const,
      code: "folder_missing",
      message: "The folder /notes does not exist on the server.",
      canCreateFolder: true,
    };
    expect(await store.tryAgain(item, true)).toBe(true);
    expect(transport.calls.slice(1)).toEqual([
      { command: "sync_settings_read", args: { vaultId: "v1" } },
      {
        command: "sync_create_remote_folder",
        args: {
          vaultId: "v1",
          serverAddress: "http://127.0.0.1:1/dav",
          userName: "ada",
          password: null,
          folder: "/notes",
        },
      },
      { command: "sync_now", args: { vaultId: "v1" } },
    ]);
  });

  it("reads the log again when a sync ends while it is shown", async () => {
    let entries = [{ at: 1, action: "uploaded", path: "a.md", detail: "" }];
    const transport = new TestTransport()
      .on("sync_status", () => wireStatus("v1", { phase: "syncing" }))
      .on("sync_history", () => ({ entries }));
    const { store } = storeOver(transport);
    await settle();
    await store.loadHistory();
    expect(store.getSnapshot().history).toMatchObject({
      status: "ready",
      entries: [{ path: "a.md" }],
    });
    entries = [{ at: 2, action: "downloaded", path: "b.md", detail: "" }, ...entries];
    transport.emit(syncProgressEvent, wireStatus("v1", { phase: "idle" }));
    await settle();
    expect(store.getSnapshot().history).toMatchObject({
      status: "ready",
      entries: [{ path: "b.md", action: "downloaded" }, { path: "a.md" }],
    });
  });
});
