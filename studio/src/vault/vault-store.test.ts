import { describe, expect, it } from "vitest";
import { createImmediateConsent } from "../shell/consent";
import { MemoryStorage, Preferences } from "../shell/preferences";
import { currentEntry } from "../shell/shell-state";
import { ShellStore } from "../shell/shell-store";
import { VaultAdapter } from "./adapter";
import { deferred, TestTransport } from "./test-transport";
import { VaultStore, type WispSources } from "./vault-store";

const descriptor = (id: string, root = `/home/ada/${id}`) => ({
  descriptor: { vaultId: id, root, name: root.split("/").pop(), schemaVersion: 1, createdAt: "" },
  origin: "opened",
});
const entry = (path: string, kind = "markdown") => ({
  path,
  name: path.split("/").pop(),
  kind,
  byteSize: 0,
  modifiedAt: 1,
});
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function setup(options: { sections?: Record<string, unknown>; wisp?: WispSources } = {}) {
  const storage = new MemoryStorage();
  const preferences = new Preferences(storage);
  for (const [name, value] of Object.entries(options.sections ?? {}))
    preferences.writeSection(name, value);
  const transport = new TestTransport()
    .on("vault_open", (args) =>
      descriptor(`id-${String(args["root"]).split("/").pop()}`, String(args["root"])),
    )
    .on("vault_create", (args) => ({
      ...descriptor(`id-${String(args["root"]).split("/").pop()}`, String(args["root"])),
      origin: "created",
    }))
    .on("vault_recover", () => ({ vaultId: "x", findings: [], resolved: 0, requiresAttention: 0 }))
    .on("vault_scan", () => ({
      vaultId: "x",
      entries: [entry("notes", "folder"), entry("notes/a.md")],
      truncated: false,
    }))
    .on("vault_close", () => null);
  const shell = new ShellStore({ preferences, consent: createImmediateConsent() });
  let clock = 1000;
  const store = new VaultStore({
    adapter: new VaultAdapter(transport),
    preferences,
    now: () => ++clock,
    wispSources: options.wisp,
  });
  store.setWorkspace(shell);
  return { store, shell, transport, preferences };
}

async function openedStore(options: Parameters<typeof setup>[0] = {}) {
  const context = setup(options);
  await context.store.openRoot("/home/ada/Notes");
  await settle();
  context.transport.calls.length = 0;
  return context;
}

const docTabs = (shell: ShellStore) =>
  shell.state.panes
    .flatMap((p) => p.tabs)
    .map((t) => currentEntry(t))
    .filter((e) => e.kind === "editor" || e.kind === "canvas");

describe("reopening the last Vault at start", () => {
  it("opens the active known Vault with adoptIfPlain false and the known roots", async () => {
    const { store, transport } = setup({
      sections: {
        vaultRegistry: {
          version: 1,
          vaults: [
            { vaultId: "id-Notes", root: "/home/ada/Notes", name: "Notes", lastOpenedAt: 5 },
            { vaultId: "id-Old", root: "/home/ada/Old", name: "Old", lastOpenedAt: 1 },
          ],
          activeVaultId: "id-Notes",
        },
      },
    });
    await store.reopenLast();
    await settle();
    expect(transport.calls[0]).toEqual({
      command: "vault_open",
      args: {
        root: "/home/ada/Notes",
        adoptIfPlain: false,
        knownRoots: ["/home/ada/Notes", "/home/ada/Old"],
      },
    });
    expect(transport.commands()).toEqual(["vault_open", "vault_recover", "vault_scan"]);
    expect(store.getSnapshot().vault.phase).toBe("open");
    expect(store.getSnapshot().contents.status).toBe("ready");
  });

  it("falls back to the older lastVault root and clears it once opened", async () => {
    const { store, transport, preferences } = setup({
      sections: { lastVault: { root: "/home/ada/Legacy" } },
    });
    await store.reopenLast();
    expect(transport.calls[0]?.args["root"]).toBe("/home/ada/Legacy");
    expect(preferences.readSection("lastVault")).toBeUndefined();
    expect(store.getSnapshot().registry.activeVaultId).toBe("id-Legacy");
  });

  it("stays closed without a message when the last Vault cannot open, and forgets lastVault", async () => {
    const { store, transport, preferences } = setup({ sections: { lastVault: { root: "/gone" } } });
    transport.on("vault_open", () => {
      throw { code: "not_found", detail: "gone" };
    });
    await store.reopenLast();
    const snapshot = store.getSnapshot();
    expect(snapshot.vault.phase).toBe("closed");
    expect(snapshot.attempt).toEqual({ status: "idle" });
    expect(snapshot.notice).toBeNull();
    expect(preferences.readSection("lastVault")).toBeUndefined();
  });

  it("runs once per window", async () => {
    const { store, transport } = setup({ sections: { lastVault: { root: "/home/ada/Notes" } } });
    await store.reopenLast();
    await store.reopenLast();
    expect(transport.commands().filter((c) => c === "vault_open")).toHaveLength(1);
  });
});

describe("opening a Vault", () => {
  it("records the Vault at the head of the known list and closes the previous one", async () => {
    const { store, transport } = await openedStore();
    await store.openRoot("/home/ada/Second");
    await settle();
    expect(transport.commands()).toEqual([
      "vault_open",
      "vault_recover",
      "vault_scan",
      "vault_close",
    ]);
    expect(transport.calls[3]?.args).toEqual({ vaultId: "id-Notes" });
    expect(store.getSnapshot().registry.vaults.map((v) => v.vaultId)).toEqual([
      "id-Second",
      "id-Notes",
    ]);
    expect(transport.calls[0]?.args["knownRoots"]).toEqual(["/home/ada/Notes"]);
  });

  it("closes the document tabs of the previous Vault", async () => {
    const { store, shell } = await openedStore();
    shell.openTab({ kind: "editor", title: "a", locator: "id-Notes:notes/a.md" });
    await store.openRoot("/home/ada/Second");
    expect(docTabs(shell)).toEqual([]);
  });

  it("passes through the opening and recovering steps", async () => {
    const { store, transport } = setup();
    const open = deferred<unknown>();
    const recover = deferred<unknown>();
    transport.on("vault_open", () => open.promise).on("vault_recover", () => recover.promise);
    const done = store.openRoot("/home/ada/Notes");
    await settle();
    expect(store.getSnapshot().attempt).toEqual({ status: "opening", step: "opening" });
    open.resolve(descriptor("id-Notes"));
    await settle();
    expect(store.getSnapshot().attempt).toEqual({ status: "opening", step: "recovering" });
    recover.resolve({ findings: [] });
    await done;
    expect(store.getSnapshot().attempt).toEqual({ status: "idle" });
  });

  it("ignores an answer that arrives after a newer attempt started", async () => {
    const { store, transport } = setup();
    const slow = deferred<unknown>();
    transport.on("vault_open", (args) =>
      args["root"] === "/slow" ? slow.promise : descriptor("id-fast", "/fast"),
    );
    const first = store.openRoot("/slow");
    await store.openRoot("/fast");
    slow.resolve(descriptor("id-slow", "/slow"));
    await first;
    const vault = store.getSnapshot().vault;
    expect(vault.phase === "open" && vault.descriptor.vaultId).toBe("id-fast");
  });

  it("keeps the open Vault when another fails to open, and offers to keep it", async () => {
    const { store, transport } = await openedStore();
    transport.on("vault_open", () => {
      throw { code: "vault_locked", detail: "held", path: "id-x" };
    });
    await store.openRoot("/home/ada/Busy");
    const snapshot = store.getSnapshot();
    expect(snapshot.vault.phase === "open" && snapshot.vault.descriptor.vaultId).toBe("id-Notes");
    expect(snapshot.attempt).toMatchObject({
      status: "failed",
      failure: {
        message: "This Vault is in use. Close it in the other TAVO window, then try again.",
      },
    });
    store.dismissFailure();
    expect(store.getSnapshot().attempt).toEqual({ status: "idle" });
  });

  it("adopts a plain folder on request with adoptIfPlain true", async () => {
    const { store, transport } = setup();
    transport.on("vault_open", (args) => {
      if (args["adoptIfPlain"] !== true) {
        throw {
          code: "vault_unavailable",
          detail: "This folder is not a TAVO Vault.",
          path: "/home/ada/Plain",
        };
      }
      return { ...descriptor("id-Plain", "/home/ada/Plain"), origin: "adopted" };
    });
    await store.openRoot("/home/ada/Plain");
    expect(store.getSnapshot().attempt).toMatchObject({
      status: "failed",
      failure: { adoptableRoot: "/home/ada/Plain" },
    });
    await store.adoptFailedFolder();
    expect(
      transport.calls.filter((c) => c.command === "vault_open").map((c) => c.args["adoptIfPlain"]),
    ).toEqual([false, true]);
    const vault = store.getSnapshot().vault;
    expect(vault.phase === "open" && vault.origin).toBe("adopted");
  });

  it("keeps a failed recovery check's text and still opens", async () => {
    const { store, transport } = setup();
    transport.on("vault_recover", () => {
      throw { code: "recovery_required" };
    });
    await store.openRoot("/home/ada/Notes");
    expect(store.getSnapshot().vault).toMatchObject({
      phase: "open",
      recovery: { status: "failed", message: "TAVO could not check this Vault for unsaved work." },
    });
  });

  it.each([
    [
      "a picker that fails",
      () => {
        throw { code: "vault_unavailable", detail: "no answer" };
      },
      "The folder picker could not be opened. Please try again.",
      1,
    ],
    ["a cancelled picker", () => null, null, 1],
  ])("does nothing more than show a notice for %s", async (_case, picker, notice, calls) => {
    const { store, transport } = setup();
    transport.on("vault_pick_directory", picker);
    await store.chooseAndOpen();
    expect(store.getSnapshot().notice).toBe(notice);
    expect(transport.calls).toHaveLength(calls);
  });

  it("creates a Vault in the chosen folder", async () => {
    const { store, transport } = setup();
    transport.on("vault_pick_directory", () => "/home/ada/Fresh");
    await store.chooseAndCreate();
    expect(transport.calls[1]).toEqual({
      command: "vault_create",
      args: { root: "/home/ada/Fresh", knownRoots: [] },
    });
    const vault = store.getSnapshot().vault;
    expect(vault.phase === "open" && vault.origin).toBe("created");
  });
});

describe("closing, switching and forgetting", () => {
  it("closes the Vault, forgets it as active and releases it natively", async () => {
    const { store, transport, shell } = await openedStore();
    shell.openTab({ kind: "editor", title: "a", locator: "id-Notes:notes/a.md" });
    await store.closeVault();
    const snapshot = store.getSnapshot();
    expect(snapshot.vault.phase).toBe("closed");
    expect(snapshot.contents.status).toBe("idle");
    expect(snapshot.registry.activeVaultId).toBeNull();
    expect(snapshot.registry.vaults).toHaveLength(1);
    expect(transport.commands()).toEqual(["vault_close"]);
    expect(docTabs(shell)).toEqual([]);
  });

  it("ignores a switch to the Vault already open", async () => {
    const { store, transport } = await openedStore();
    await store.switchTo("id-Notes");
    expect(transport.calls).toEqual([]);
  });

  it("refuses to remove or retire the open Vault", async () => {
    const { store, transport } = await openedStore();
    store.removeFromList("id-Notes");
    expect(await store.retire("id-Notes")).toBe(false);
    expect(store.getSnapshot().registry.vaults).toHaveLength(1);
    expect(transport.calls).toEqual([]);
  });

  it("retires a known Vault with its root and id, and keeps it listed when that fails", async () => {
    const { store, transport } = await openedStore();
    await store.openRoot("/home/ada/Other");
    transport.on("vault_retire", () => {
      throw { code: "vault_locked", detail: "held" };
    });
    expect(await store.retire("id-Notes")).toBe(false);
    expect(store.getSnapshot().notice).toBe(
      "This Vault could not be removed. Disconnect it in every TAVO window and check folder access, then try again.",
    );
    expect(store.getSnapshot().registry.vaults.map((v) => v.vaultId)).toEqual([
      "id-Other",
      "id-Notes",
    ]);
    transport.on("vault_retire", () => null);
    expect(await store.retire("id-Notes")).toBe(true);
    expect(transport.calls.at(-1)).toEqual({
      command: "vault_retire",
      args: { root: "/home/ada/Notes", vaultId: "id-Notes" },
    });
    expect(store.getSnapshot().registry.vaults.map((v) => v.vaultId)).toEqual(["id-Other"]);
  });
});

describe("scanning", () => {
  it("tells Wisp which Markdown documents a scan found, and whether the scan was complete", async () => {
    const told: [string[], boolean | undefined][] = [];
    const wisp: WispSources = {
      existingMarkdown: (_id, locators, complete) => told.push([[...locators], complete]),
      relocate() {},
    };
    const { store, transport } = await openedStore({ wisp });
    expect(told).toEqual([[["id-Notes:notes/a.md"], true]]);
    transport.on("vault_scan", () => ({ entries: [entry("b.md")], truncated: true }));
    await store.scan();
    expect(told.at(-1)).toEqual([["id-Notes:b.md"], false]);
    const contents = store.getSnapshot().contents;
    expect(contents.status === "ready" && contents.scan.truncated).toBe(true);
  });

  it("tells Wisp about a trashed entry only once the trash succeeded", async () => {
    const dropped: string[] = [];
    const wisp: WispSources = {
      existingMarkdown() {},
      relocate() {},
      dropped: (locator) => dropped.push(locator),
    };
    const { store, transport } = await openedStore({ wisp });
    transport.on("vault_trash_entry", () => {
      throw { code: "permission_denied", detail: "no" };
    });
    expect(await store.trash("notes/a.md")).toBe(false);
    expect(dropped).toEqual([]);
    transport.on("vault_trash_entry", () => null);
    expect(await store.trash("notes")).toBe(true);
    expect(dropped).toEqual(["id-Notes:notes"]);
  });

  it("shows a failed scan", async () => {
    const { store, transport } = await openedStore();
    transport.on("vault_scan", () => {
      throw "disk gone";
    });
    await store.scan();
    expect(store.getSnapshot().contents).toEqual({
      status: "failed",
      message: "This Vault could not be read.",
    });
  });

  it("discards a scan that started before a rename", async () => {
    const { store, transport } = await openedStore();
    const early = deferred<unknown>();
    transport.on("vault_scan", () => early.promise);
    const scanning = store.scan();
    transport.on("vault_rename_entry", () => entry("notes/b.md"));
    transport.on("vault_scan", () => ({ entries: [entry("notes/b.md")], truncated: false }));
    await store.rename("notes/a.md", "b.md");
    await settle();
    early.resolve({ entries: [entry("notes/a.md")], truncated: false });
    await scanning;
    const contents = store.getSnapshot().contents;
    expect(contents.status === "ready" && contents.scan.entries.map((e) => e.path)).toEqual([
      "notes/b.md",
    ]);
  });
});

describe("entry operations", () => {
  it("names a new document after the untitled names already taken", async () => {
    const { store, transport, shell } = await openedStore();
    const taken = new Set(["notes/Untitled.md", "notes/Untitled 2.md"]);
    transport.on("vault_create_document", (args) => {
      if (taken.has(String(args["path"])))
        throw { code: "already_exists", detail: "taken", path: args["path"] };
      return entry(String(args["path"]));
    });
    const created = await store.createUntitled("document", "notes");
    expect(created?.path).toBe("notes/Untitled 3.md");
    expect(
      transport.calls.filter((c) => c.command === "vault_create_document").map((c) => c.args),
    ).toEqual([
      { vaultId: "id-Notes", path: "notes/Untitled.md", contents: null },
      { vaultId: "id-Notes", path: "notes/Untitled 2.md", contents: null },
      { vaultId: "id-Notes", path: "notes/Untitled 3.md", contents: null },
    ]);
    expect(store.getSnapshot().renameTarget).toBe("notes/Untitled 3.md");
    expect(shell.activeLocator()).toBe("id-Notes:notes/Untitled 3.md");
  });

  it("creates a board with the empty board text", async () => {
    const { store, transport } = await openedStore();
    transport.on("vault_create_document", (args) => entry(String(args["path"]), "canvas"));
    await store.createUntitled("canvas", "");
    expect(transport.calls[0]?.args).toEqual({
      vaultId: "id-Notes",
      path: "Untitled Canvas.canvas",
      contents: '{"nodes":[],"edges":[]}',
    });
  });

  it("gives up after a thousand taken names", async () => {
    const { store, transport } = await openedStore();
    transport.on("vault_create_document", () => {
      throw { code: "already_exists" };
    });
    expect(await store.createUntitled("document", "")).toBeNull();
    expect(transport.calls).toHaveLength(1000);
    expect(store.getSnapshot().operationMessage).toBe(
      "No unused Untitled name was available in this folder.",
    );
  });

  it.each([
    ["a plain text rejection", "The disk is read-only now", "The disk is read-only now"],
    ["a record without detail", { code: "permission_denied" }, "This item could not be created."],
  ])("shows the failure of %s", async (_case, reason, message) => {
    const { store, transport } = await openedStore();
    transport.on("vault_create_document", () => {
      throw reason;
    });
    await store.createUntitled("document", "");
    expect(store.getSnapshot().operationMessage).toBe(message);
  });

  it("refuses every entry operation without an open Vault", async () => {
    const { store, transport } = setup();
    expect(await store.createUntitled("document")).toBeNull();
    expect(store.getSnapshot().operationMessage).toBe("No Vault is open.");
    expect(await store.trash("a.md")).toBe(false);
    expect(transport.calls).toEqual([]);
  });

  it("reports a taken name back for a named document", async () => {
    const { store, transport } = await openedStore();
    transport.on("vault_create_document", () => {
      throw { code: "already_exists", detail: "exists" };
    });
    expect(await store.createNamed("document", "Plan", "notes")).toEqual({ status: "taken" });
    expect(transport.calls[0]?.args["path"]).toBe("notes/Plan.md");
  });

  it("retargets every open tab inside a renamed folder", async () => {
    const { store, transport, shell } = await openedStore();
    shell.openTab({ kind: "editor", title: "a", locator: "id-Notes:notes/a.md" });
    shell.openTab({ kind: "editor", title: "b", locator: "id-Notes:notes/deep/b.md" });
    shell.openTab({ kind: "editor", title: "c", locator: "id-Notes:notes-other/c.md" });
    transport.on("vault_rename_entry", () => entry("journal", "folder"));
    expect(await store.rename("notes", "journal")).toBe(true);
    expect(docTabs(shell).map((e) => e.locator)).toEqual([
      "id-Notes:journal/a.md",
      "id-Notes:journal/deep/b.md",
      "id-Notes:notes-other/c.md",
    ]);
    expect(transport.calls[0]).toEqual({
      command: "vault_rename_entry",
      args: { vaultId: "id-Notes", path: "notes", newName: "journal" },
    });
  });

  it("closes the tabs of a trashed item before trashing it", async () => {
    const { store, transport, shell } = await openedStore();
    shell.openTab({ kind: "editor", title: "a", locator: "id-Notes:notes/a.md" });
    let tabsAtTrash = -1;
    transport.on("vault_trash_entry", () => {
      tabsAtTrash = docTabs(shell).length;
      return null;
    });
    expect(await store.trash("notes")).toBe(true);
    expect(tabsAtTrash).toBe(0);
  });

  it("records recent documents for the open Vault only", async () => {
    const { store } = await openedStore();
    store.recordRecent("id-Notes:notes/a.md", "a");
    store.recordRecent("id-Other:x.md", "x");
    expect(Object.keys(store.getSnapshot().recency)).toEqual(["id-Notes"]);
  });
});

describe("export", () => {
  it("asks for a destination and reports what was copied", async () => {
    const { store, transport } = await openedStore();
    const answer = deferred<unknown>();
    transport.on("vault_pick_directory", () => "/backup").on("vault_export", () => answer.promise);
    const done = store.exportVault("plain-content");
    await settle();
    expect(store.getSnapshot().exportState).toEqual({
      status: "copying",
      text: "Copying your Vault…",
    });
    answer.resolve({
      destination: "/backup/Notes",
      filesCopied: 2,
      bytesCopied: 9,
      skipped: [{ reason: "tavo-directory", path: ".tavo" }],
    });
    await done;
    expect(transport.calls[1]).toEqual({
      command: "vault_export",
      args: { vaultId: "id-Notes", destination: "/backup", mode: "plain-content" },
    });
    expect(store.getSnapshot().exportState).toEqual({
      status: "done",
      text: "2 files copied to /backup/Notes. Not included: TAVO's own records",
    });
  });

  it.each([
    [
      "the picker fails",
      () => {
        throw "no picker";
      },
      () => null,
      "The folder picker could not be opened.",
    ],
    [
      "the export fails",
      () => "/inside",
      () => {
        throw { code: "path_invalid", detail: "into itself" };
      },
      "This Vault could not be exported.",
    ],
  ])("says so when %s", async (_case, picker, exporter, text) => {
    const { store, transport } = await openedStore();
    transport.on("vault_pick_directory", picker).on("vault_export", exporter);
    await store.exportVault("portable-vault");
    expect(store.getSnapshot().exportState).toEqual({ status: "failed", text });
  });
});

describe("untitled folders and renaming in place", () => {
  it("creates the first free untitled folder and opens its name for editing", async () => {
    const { store, transport } = await openedStore();
    transport.on("vault_create_folder", (args) => {
      if (args["path"] === "notes/Untitled")
        throw { code: "already_exists", detail: "Something with that name is already here" };
      return entry(String(args["path"]), "folder");
    });
    const created = await store.createUntitledFolder("notes");
    expect(created?.path).toBe("notes/Untitled 2");
    expect(
      transport.calls.filter((c) => c.command === "vault_create_folder").map((c) => c.args),
    ).toEqual([
      { vaultId: "id-Notes", path: "notes/Untitled" },
      { vaultId: "id-Notes", path: "notes/Untitled 2" },
    ]);
    expect(store.getSnapshot().renameTarget).toBe("notes/Untitled 2");
    expect(transport.commands()).toContain("vault_scan");
  });

  it("stops at another failure and shows it", async () => {
    const { store, transport } = await openedStore();
    transport.on("vault_create_folder", () => {
      throw { code: "not_found", detail: "while creating a folder: No such file" };
    });
    expect(await store.createUntitledFolder("gone")).toBeNull();
    expect(transport.calls).toHaveLength(1);
    expect(store.getSnapshot()).toMatchObject({
      renameTarget: null,
      operationMessage: "while creating a folder: No such file",
    });
  });

  it("opens an entry's name for editing only with a Vault open", async () => {
    const closed = setup().store;
    closed.startRename("a.md");
    expect(closed.getSnapshot().renameTarget).toBeNull();
    const { store } = await openedStore();
    store.startRename("notes/a.md");
    expect(store.getSnapshot().renameTarget).toBe("notes/a.md");
  });

  it("keeps the last contents on show while the Vault is read again", async () => {
    const { store, transport } = await openedStore();
    const before = store.getSnapshot().contents;
    if (before.status !== "ready") throw new Error("the Vault was not read");
    const later = deferred<unknown>();
    transport.on("vault_scan", () => later.promise);
    const scanning = store.scan();
    expect(store.getSnapshot().contents).toEqual({ status: "loading", previous: before.scan });
    later.resolve({ entries: [], truncated: false });
    await scanning;
    const after = store.getSnapshot().contents;
    expect(after.status === "ready" && after.scan.entries).toEqual([]);
  });
});
