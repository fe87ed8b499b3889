import { describe, expect, it } from "vitest";
import { TestTransport } from "../vault/test-transport";
import { folderBrowserTexts, syncSettingsTexts } from "./messages";
import { childFolder, normaliseFolder, parentFolder, SyncSetupForm } from "./setup-form";
import { SyncClient } from "./sync-client";
import { SyncStore } from "./sync-store";
import { settle, TestVault, wireSetup, wireStatus } from "./test-sync";

const refused = "The server refused the user name or password.";

async function formOver(transport: TestTransport, setup = wireSetup()) {
  transport
    .on("sync_settings_read", () => setup)
    .on("sync_status", () => wireStatus("v1", { configured: false, enabled: false, phase: "off" }));
  const client = new SyncClient(transport);
  const store = new SyncStore(client, new TestVault("v1"));
  store.start();
  const form = new SyncSetupForm(client, store);
  await form.load("v1");
  return { form, store };
}

function fill(form: SyncSetupForm) {
  form.setField("serverAddress", " http://127.0.0.1:9/dav ");
  form.setField("userName", "ada");
  form.setField("password", "secret");
  form.setField("remoteFolder", "notes/");
}

describe("starting sync", () => {
  it("fills the computer's name from the host name when none is stored", async () => {
    const { form } = await formOver(new TestTransport());
    expect(form.getSnapshot()).toMatchObject({
      phase: "ready",
      fields: { deviceName: "desk", intervalMinutes: 15 },
    });
  });

  it("says what is missing and sends nothing", async () => {
    const transport = new TestTransport();
    const { form } = await formOver(transport);
    form.setField("serverAddress", "http://127.0.0.1:9/dav");
    await form.start();
    expect(form.getSnapshot().note).toEqual({ text: syncSettingsTexts.missingUser, tone: "error" });
    expect(
      transport.commands().filter((c) => c !== "sync_status" && c !== "sync_settings_read"),
    ).toEqual([]);
  });

  it("with a refused login shows the server's sentence and stores nothing", async () => {
    const transport = new TestTransport().on("sync_test_connection", () => ({
      ok: false,
      code: "auth",
      message: refused,
      canCreateFolder: false,
    }));
    const { form, store } = await formOver(transport);
    fill(form);
    await form.start();
    expect(form.getSnapshot()).toMatchObject({
      busy: null,
      note: { text: refused, tone: "error" },
    });
    expect(transport.commands()).not.toContain("sync_settings_write");
    expect(transport.commands()).not.toContain("sync_start");
    expect(store.getSnapshot().status?.configured).toBe(false);
  });

  it("tests, stores the settings and starts, then shows them as kept", async () => {
    const stored = wireSetup({
      configured: true,
      enabled: true,
      serverAddress: "http://127.0.0.1:9/dav",
      userName: "ada",
      remoteFolder: "/notes",
      deviceName: "desk",
      passwordKept: "keyring",
    });
    const transport = new TestTransport()
      .on("sync_test_connection", () => ({
        ok: true,
        code: "ok",
        message: "TAVO reached the folder on the server.",
      }))
      .on("sync_settings_write", () => stored)
      .on("sync_start", () => wireStatus("v1", { phase: "syncing" }));
    const { form, store } = await formOver(transport);
    fill(form);
    transport.on("sync_settings_read", () => stored);
    await form.start();
    const sent = transport.calls.filter(
      (c) => c.command.startsWith("sync_") && c.command !== "sync_status",
    );
    expect(sent.map((c) => c.command)).toEqual([
      "sync_settings_read",
      "sync_test_connection",
      "sync_settings_write",
      "sync_start",
      "sync_settings_read",
    ]);
    expect(sent[1]!.args).toEqual({
      vaultId: "v1",
      serverAddress: "http://127.0.0.1:9/dav",
      userName: "ada",
      remoteFolder: "/notes",
      password: "secret",
    });
    expect(sent[2]!.args).toMatchObject({
      password: "secret",
      keepPassword: "keyring",
      remoteFolder: "/notes",
    });
    expect(form.getSnapshot()).toMatchObject({
      busy: null,
      note: null,
      fields: { password: "" },
      setup: { passwordKept: "keyring" },
    });
    expect(store.getSnapshot().status?.phase).toBe("syncing");
  });

  it("offers to keep the password for this run when no keyring answers, then goes on", async () => {
    const keyring = "No keyring answered, so the password cannot be kept.";
    const transport = new TestTransport()
      .on("sync_test_connection", () => ({ ok: true, code: "ok", message: "" }))
      .on("sync_settings_write", (args) => {
        if (args["keepPassword"] === "keyring")
          throw { code: "keyring_unavailable", message: keyring };
        return wireSetup({ configured: true, passwordKept: "session" });
      })
      .on("sync_start", () => wireStatus("v1", { phase: "syncing" }));
    const { form } = await formOver(transport);
    fill(form);
    await form.start();
    expect(form.getSnapshot()).toMatchObject({ keyringOffer: "start", note: { text: keyring } });
    expect(transport.commands()).not.toContain("sync_start");
    await form.keepForSession();
    const writes = transport.calls.filter((c) => c.command === "sync_settings_write");
    expect(writes.map((c) => c.args["keepPassword"])).toEqual(["keyring", "session"]);
    expect(transport.commands()).toContain("sync_start");
    expect(form.getSnapshot().keyringOffer).toBeNull();
  });

  it("keeps the stored password when the field is left empty", async () => {
    const transport = new TestTransport().on("sync_test_connection", () => ({ ok: true }));
    transport.on("sync_settings_write", () =>
      wireSetup({ configured: true, passwordKept: "keyring" }),
    );
    const { form } = await formOver(
      transport,
      wireSetup({
        configured: true,
        serverAddress: "http://h/dav",
        userName: "ada",
        remoteFolder: "/n",
        deviceName: "desk",
        passwordKept: "keyring",
      }),
    );
    await form.save();
    const write = transport.calls.find((c) => c.command === "sync_settings_write");
    expect(write?.args["password"]).toBeNull();
    expect(form.getSnapshot().note).toEqual({ text: syncSettingsTexts.saved, tone: "info" });
  });
});

describe("stopping and forgetting", () => {
  it("stop keeps the settings; forget clears them back to a first sync", async () => {
    const running = wireSetup({
      configured: true,
      enabled: true,
      serverAddress: "http://h/dav",
      userName: "ada",
      remoteFolder: "/n",
      deviceName: "desk",
      passwordKept: "keyring",
    });
    let stored = running;
    const transport = new TestTransport()
      .on("sync_stop", () => {
        stored = { ...running, enabled: false };
        return wireStatus("v1", { enabled: false, phase: "off" });
      })
      .on("sync_forget", () => {
        stored = wireSetup();
        return wireStatus("v1", { configured: false, enabled: false, phase: "off" });
      });
    const { form, store } = await formOver(transport, running);
    transport.on("sync_settings_read", () => stored);
    await form.stop();
    expect(form.getSnapshot()).toMatchObject({
      setup: { configured: true, enabled: false },
      fields: { serverAddress: "http://h/dav", userName: "ada", remoteFolder: "/n" },
      note: { text: syncSettingsTexts.stopped, tone: "info" },
    });
    expect(store.getSnapshot().status?.phase).toBe("off");
    await form.forget();
    expect(form.getSnapshot()).toMatchObject({
      setup: { configured: false },
      fields: { serverAddress: "", userName: "", remoteFolder: "", deviceName: "desk" },
      note: { text: syncSettingsTexts.forgotten, tone: "info" },
    });
    expect(store.getSnapshot().status?.configured).toBe(false);
  });

  it("says why when the engine refuses to stop", async () => {
    const transport = new TestTransport().on("sync_stop", () => {
      throw { code: "not_configured", message: "Sync is not set up for this Vault." };
    });
    const { form } = await formOver(transport, wireSetup({ configured: true, enabled: true }));
    await form.stop();
    expect(form.getSnapshot()).toMatchObject({
      busy: null,
      note: { text: "Sync is not set up for this Vault.", tone: "error" },
    });
  });
});

describe("browsing the server's folders", () => {
  it.each([
    ["", "/"],
    ["/", "/"],
    ["notes//2024/", "/notes/2024"],
  ])("normalises %j to %j", (path, expected) => {
    expect(normaliseFolder(path)).toBe(expected);
  });

  it("goes one level at a time and makes a new folder where it is", async () => {
    const listings: Record<string, string[]> = { "/": ["notes", "photos"], "/notes": [] };
    const transport = new TestTransport()
      .on("sync_remote_folders", (args) => ({
        folder: args["folder"],
        folders: listings[String(args["folder"])] ?? [],
      }))
      .on("sync_create_remote_folder", (args) => {
        listings["/notes"] = ["tavo"];
        listings[String(args["folder"])] = [];
        return {};
      });
    const { form } = await formOver(transport);
    fill(form);
    form.setField("remoteFolder", "");
    await form.openBrowser();
    expect(form.getSnapshot().browser).toEqual({
      folder: "/",
      folders: ["notes", "photos"],
      loading: false,
      error: null,
    });
    await form.browseTo(childFolder("/", "notes"));
    expect(await form.newFolder("a/b")).toBe(false);
    expect(form.getSnapshot().browser?.error).toBe(folderBrowserTexts.badName);
    expect(await form.newFolder(" tavo ")).toBe(true);
    expect(
      transport.calls.find((c) => c.command === "sync_create_remote_folder")?.args["folder"],
    ).toBe("/notes/tavo");
    expect(form.getSnapshot().browser).toMatchObject({
      folder: "/notes",
      folders: ["tavo"],
      error: null,
    });
    await form.browseTo(childFolder("/notes", "tavo"));
    form.chooseShownFolder();
    expect(form.getSnapshot()).toMatchObject({
      browser: null,
      fields: { remoteFolder: "/notes/tavo" },
    });
    expect(parentFolder("/notes/tavo")).toBe("/notes");
    expect(parentFolder("/")).toBe("/");
  });

  it("shows the server's sentence when a folder cannot be listed", async () => {
    const transport = new TestTransport().on("sync_remote_folders", () => {
      throw { code: "auth", message: refused };
    });
    const { form } = await formOver(transport);
    fill(form);
    await form.openBrowser();
    expect(form.getSnapshot().browser).toMatchObject({
      folder: "/notes",
      error: refused,
      loading: false,
    });
  });
});

describe("a form that outlives its Vault", () => {
  it("drops the settings of the Vault it no longer shows", async () => {
    let answer: (value: unknown) => void = () => undefined;
    const transport = new TestTransport().on("sync_settings_read", (args) =>
      args["vaultId"] === "v1"
        ? new Promise((resolve) => (answer = resolve))
        : wireSetup({ userName: "bob" }),
    );
    const client = new SyncClient(transport);
    const form = new SyncSetupForm(client, new SyncStore(client, new TestVault(null)));
    const first = form.load("v1");
    await form.load("v2");
    answer(wireSetup({ userName: "ada" }));
    await first;
    await settle();
    expect(form.getSnapshot()).toMatchObject({ vaultId: "v2", fields: { userName: "bob" } });
  });
});
