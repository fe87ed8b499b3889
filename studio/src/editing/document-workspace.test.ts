import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage, Preferences } from "../shell/preferences";
import { allTabs, currentEntry } from "../shell/shell-state";
import { ShellStore } from "../shell/shell-store";
import { answerExitRequest } from "../shell/window-exit";
import {
  readWorkingFolders,
  sectionNames,
  setWorkingFolder,
  writeWorkingFolders,
} from "../vault/known-vaults";
import { entryTexts } from "../vault/messages";
import { deferred } from "../vault/test-transport";
import { VaultStore } from "../vault/vault-store";
import { ConsentCoordinatorStore } from "./consent-coordinator";
import { DraftStore } from "./draft-store";
import { DocumentWorkspace, loadDocumentModel } from "./document-workspace";
import { DocumentPersistence } from "./persistence";
import { SessionRegistry } from "./session-registry";
import { identityBlock, TestVault } from "./test-vault";

const flush = () => vi.advanceTimersByTimeAsync(0);
const wait = (ms: number) => vi.advanceTimersByTimeAsync(ms);

async function studio(options: { open?: boolean; workingFolder?: string } = {}) {
  const vault = new TestVault();
  const opened = (origin: string) => (args: Record<string, unknown>) => ({
    descriptor: { vaultId: vault.vaultId, root: args["root"], name: "Notes" },
    origin,
  });
  vault.transport
    .on("vault_open", opened("opened"))
    .on("vault_create", opened("created"))
    .on("vault_scan", () => ({ vaultId: vault.vaultId, entries: [], truncated: false }))
    .on("vault_close", () => null)
    .on("vault_rename_entry", (args) => {
      const from = String(args["path"]);
      const to = String(args["newName"]);
      vault.files.set(to, vault.files.get(from)!);
      vault.files.delete(from);
      return { path: to, name: to, kind: "markdown", byteSize: 1, modifiedAt: 1 };
    });
  const preferences = new Preferences(new MemoryStorage());
  if (options.workingFolder !== undefined) {
    const folders = setWorkingFolder(readWorkingFolders(undefined), "v1", options.workingFolder);
    preferences.writeSection(sectionNames.workingFolder, writeWorkingFolders(folders));
  }
  const consent = new ConsentCoordinatorStore();
  const store = new VaultStore({ adapter: vault.adapter, preferences });
  const shell = new ShellStore({ preferences, consent });
  store.setWorkspace(shell);
  const registry = new SessionRegistry({
    persistence: new DocumentPersistence(vault.adapter, vault.changes),
    drafts: new DraftStore(vault.adapter, () => {
      const phase = store.getSnapshot().vault;
      return phase.phase === "open" ? phase.descriptor.vaultId : null;
    }),
  });
  const workspace = new DocumentWorkspace({
    shell,
    vault: store,
    adapter: vault.adapter,
    registry,
    consent,
  });
  if (options.open !== false) {
    await store.openRoot("/home/ada/Notes");
    await flush();
  }
  const open = async (path: string) => {
    shell.openTab({ kind: "editor", title: path, locator: vault.locator(path) });
    await flush();
    return workspace.activeModel()!;
  };
  return { vault, store, shell, consent, registry, workspace, open };
}

/** Types at the end of the document, as the writer would. */
function typeAtEnd(
  model: { buffer: { state: { doc: { length: number } }; dispatch: (s: object) => void } },
  text: string,
) {
  const end = model.buffer.state.doc.length;
  model.buffer.dispatch({ changes: { from: end, insert: text } });
}

const documentTabs = (shell: ShellStore) =>
  allTabs(shell.state)
    .map((t) => currentEntry(t))
    .filter((e) => e.kind === "editor");

// The document model and its editor engine load on first use; these cases start with them here.
beforeAll(async () => {
  expect(await loadDocumentModel()).not.toBeNull();
});

beforeEach(() => {
  vi.useFakeTimers({ now: new Date(2026, 0, 2, 14, 30).getTime() });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("opening a document", () => {
  it("says it is opening, then shows the file with the caret after the front matter", async () => {
    const s = await studio();
    const text = `${identityBlock("doc_a")}# Plan\r\nsecond line\r\n`;
    s.vault.files.set("plan.md", text);
    const hold = deferred<void>();
    s.vault.hold("vault_read_document", hold.promise);
    s.shell.openTab({ kind: "editor", title: "plan", locator: s.vault.locator("plan.md") });
    const model = s.workspace.activeModel()!;
    expect(model.getSnapshot().phase).toBe("opening");
    hold.resolve();
    s.vault.hold("vault_read_document", null);
    await flush();
    expect(model.getSnapshot()).toMatchObject({ phase: "ready", stats: { words: 3 } });
    expect(model.buffer.text).toBe(text);
    const caret = model.buffer.state.selection.main.head;
    expect(model.buffer.state.doc.toString().slice(0, caret).endsWith("# Plan")).toBe(true);
  });

  it.each([
    [
      "the error's own detail",
      { code: "unsupported_filesystem", detail: "Not UTF-8." },
      "Not UTF-8.",
    ],
    ["the fall-back sentence", { code: "unknown_io" }, "The document could not be opened."],
  ])("shows %s when it cannot be read", async (_name, rejection, message) => {
    const s = await studio();
    s.vault.fail("vault_read_document", () => rejection);
    const model = await s.open("bad.md");
    expect(model.getSnapshot()).toMatchObject({ phase: "failed", openError: message });
  });

  it("writes what the writer types to the file, identity untouched", async () => {
    const s = await studio();
    s.vault.files.set("a.md", `${identityBlock("doc_a")}Hello`);
    const model = await s.open("a.md");
    typeAtEnd(model, ", world");
    expect(model.getSnapshot().lastEditedAt).toBe(Date.now());
    await wait(1500);
    expect(s.vault.files.get("a.md")).toBe(`${identityBlock("doc_a")}Hello, world`);
    expect(model.getSnapshot().status).toMatchObject({ state: "clean", protection: "saved" });
    expect(model.getSnapshot().stats.words).toBe(2);
  });

  it("recounts the footer 250 ms after the last change", async () => {
    const s = await studio();
    s.vault.files.set("a.md", "one");
    const model = await s.open("a.md");
    typeAtEnd(model, " two");
    await wait(249);
    expect(model.getSnapshot().stats.words).toBe(1);
    await wait(1);
    expect(model.getSnapshot().stats.words).toBe(2);
  });
});

describe("a new untitled document", () => {
  it("stays in memory without a Vault", async () => {
    const s = await studio({ open: false });
    s.shell.openDestination("editor");
    const model = s.workspace.activeModel()!;
    typeAtEnd(model, "idea");
    await wait(2000);
    expect(model.getSnapshot()).toMatchObject({ phase: "unstored", locator: undefined });
    expect(s.vault.count("vault_create_document")).toBe(0);
    expect(await s.workspace.flushAll()).toBe(false);
  });

  it("is stored on its first edit under the first free Untitled name, keeping its identity", async () => {
    const s = await studio();
    s.vault.files.set("Untitled.md", "taken");
    s.shell.openDestination("editor");
    const model = s.workspace.activeModel()!;
    typeAtEnd(model, "first");
    await flush();
    typeAtEnd(model, " words");
    await wait(1500);
    expect(model.locator).toBe("v1:Untitled 2.md");
    expect(documentTabs(s.shell)).toMatchObject([
      { title: "Untitled 2", locator: "v1:Untitled 2.md" },
    ]);
    expect(s.vault.files.get("Untitled 2.md")).toBe(`${identityBlock("doc_1")}first words`);
    expect(model.buffer.text).toBe(`${identityBlock("doc_1")}first words`);
    expect(model.getSnapshot().status?.state).toBe("clean");
  });

  it("tries again at the next edit after a failed creation", async () => {
    const s = await studio();
    s.shell.openDestination("editor");
    const model = s.workspace.activeModel()!;
    s.vault.fail("vault_create_document", () => ({ code: "permission_denied" }));
    typeAtEnd(model, "a");
    await flush();
    expect(model.locator).toBeUndefined();
    s.vault.succeed("vault_create_document");
    typeAtEnd(model, "b");
    await flush();
    expect(model.locator).toBe("v1:Untitled.md");
  });
});

describe("a draft typed while no Vault is open", () => {
  /** Two untitled tabs with text and one left empty, typed before any Vault exists. */
  async function draftsWithoutVault(options: { workingFolder?: string } = {}) {
    const s = await studio({ open: false, ...options });
    const typed = ["Ferns unroll", "Moss waits", ""].map((text) => {
      s.shell.openTab({ kind: "editor", title: "Untitled" });
      const model = s.workspace.activeModel()!;
      if (text !== "") typeAtEnd(model, text);
      return { model, text };
    });
    await wait(2000);
    return { ...s, typed };
  }

  it.each([
    ["opening", {}],
    ["creating", { create: true }],
  ])(
    "goes into the Vault the writer is %s, under the first free Untitled names of its working folder",
    async (_name, mode) => {
      const s = await draftsWithoutVault({ workingFolder: "notes" });
      s.vault.files.set("notes/Untitled.md", "taken");
      await s.store.openRoot("/home/ada/Notes", mode);
      await flush();
      // Nothing was closed and nobody was asked.
      expect(s.consent.getSnapshot()).toBeNull();
      expect(s.store.getSnapshot().vault.phase).toBe("open");
      expect(documentTabs(s.shell)).toHaveLength(3);
      const [ferns, moss, empty] = s.typed;
      const stored = [ferns!, moss!].map((d) => d.model.locator).sort();
      expect(stored).toEqual(["v1:notes/Untitled 2.md", "v1:notes/Untitled 3.md"]);
      expect(empty!.model.getSnapshot().phase).toBe("unstored");
      const sent = s.vault.transport.calls
        .filter((c) => c.command === "vault_create_document")
        .map((c) => c.args["contents"]);
      expect(new Set(sent)).toEqual(new Set(["Ferns unroll", "Moss waits"]));
      await wait(1500);
      for (const { model, text } of [ferns!, moss!]) {
        const path = model.locator!.slice("v1:".length);
        // The Vault's identity block in front, the writer's text after it, byte for byte.
        expect(s.vault.files.get(path)).toBe(model.buffer.text);
        expect(model.buffer.text).toMatch(/^---\ntavo_id: doc_\d+\n---\n\n/);
        expect(model.buffer.text.endsWith(`\n${text}`)).toBe(true);
        expect(model.getSnapshot().status).toMatchObject({ state: "clean", protection: "saved" });
      }
      expect(await s.workspace.flushAll()).toBe(true);
    },
  );

  it("keeps the text in its tab and says why when it cannot be stored, and stores it at the next edit", async () => {
    const s = await draftsWithoutVault();
    const ferns = s.typed[0]!.model;
    s.vault.fail("vault_create_document", () => ({ code: "permission_denied" }));
    await s.store.openRoot("/home/ada/Notes");
    await flush();
    expect(s.store.getSnapshot().vault.phase).toBe("open");
    expect(ferns.getSnapshot()).toMatchObject({
      phase: "unstored",
      notice: entryTexts.createFailed,
    });
    expect(ferns.buffer.text).toBe("Ferns unroll");
    expect(documentTabs(s.shell)).toHaveLength(3);
    s.vault.succeed("vault_create_document");
    typeAtEnd(ferns, " in spring");
    await flush();
    expect(ferns.getSnapshot()).toMatchObject({ phase: "ready", notice: null });
    await wait(1500);
    expect(s.vault.files.get(ferns.locator!.slice("v1:".length))).toMatch(
      /Ferns unroll in spring$/,
    );
  });

  it("still asks before the draft's own tab closes, and before another Vault replaces the open one", async () => {
    const s = await draftsWithoutVault();
    const tabId = allTabs(s.shell.state).at(-3)!.id;
    s.shell.closeTab(tabId);
    await flush();
    expect(s.consent.getSnapshot()).toMatchObject({ kind: "unprotected" });
    s.consent.cancel();
    s.vault.fail("vault_create_document", () => ({ code: "disk_full" }));
    await s.store.openRoot("/home/ada/Notes");
    await flush();
    void s.store.openRoot("/home/ada/Other");
    await flush();
    expect(s.consent.getSnapshot()).toMatchObject({ title: "Open Vault", kind: "unprotected" });
    expect(documentTabs(s.shell)).toHaveLength(3);
    expect(s.vault.count("vault_open")).toBe(1);
  });
});

describe("changes on disk", () => {
  it("offers Reload for a clean document changed outside, and Reload brings it in", async () => {
    const s = await studio();
    s.vault.files.set("a.md", "mine");
    const model = await s.open("a.md");
    s.vault.outside("a.md", "theirs");
    await flush();
    expect(model.getSnapshot().status?.reloadRequired).toBe(true);
    const before = model.buffer;
    await model.takeDiskVersion();
    expect(model.buffer).not.toBe(before);
    expect(model.buffer.text).toBe("theirs");
    expect(model.getSnapshot().status).toMatchObject({ state: "clean", reloadRequired: false });
  });

  it("refuses to replace writing that changed while the disk version was loading", async () => {
    const s = await studio();
    s.vault.files.set("a.md", "mine");
    const model = await s.open("a.md");
    s.vault.outside("a.md", "theirs");
    await flush();
    const hold = deferred<void>();
    s.vault.hold("vault_read_document", hold.promise);
    const taking = model.takeDiskVersion();
    typeAtEnd(model, "!");
    hold.resolve();
    await taking;
    expect(model.buffer.text).toBe("mine!");
    expect(model.getSnapshot().notice).toBe(
      "The document changed while the disk version was loading. Review it again before replacing your writing.",
    );
  });

  it("keeps the writing when the re-read fails, and tries again on request", async () => {
    const s = await studio();
    s.vault.files.set("a.md", "mine");
    const model = await s.open("a.md");
    s.vault.outside("a.md", "theirs");
    await flush();
    s.vault.fail("vault_read_document", () => ({ code: "unknown_io" }));
    await model.takeDiskVersion();
    expect(model.getSnapshot().reloadError).toBe("The document could not be re-read.");
    expect(model.buffer.text).toBe("mine");
    s.vault.succeed("vault_read_document");
    model.tryAgain();
    await flush();
    expect(model.buffer.text).toBe("theirs");
    expect(model.getSnapshot().reloadError).toBeNull();
  });

  it("wins with Keep my version after an outside edit while typing", async () => {
    const s = await studio();
    s.vault.files.set("a.md", "draft");
    const model = await s.open("a.md");
    typeAtEnd(model, " mine");
    s.vault.outside("a.md", "draft theirs");
    await flush();
    expect(model.getSnapshot().status?.state).toBe("conflict");
    await model.keepMine();
    expect(s.vault.files.get("a.md")).toBe("draft mine");
  });

  it("follows a renamed document with its live text and unsaved edits", async () => {
    const s = await studio();
    s.vault.files.set("a.md", "text");
    const model = await s.open("a.md");
    typeAtEnd(model, " more");
    await s.store.rename("a.md", "b.md");
    await flush();
    expect(model.locator).toBe("v1:b.md");
    expect(s.registry.get("v1:b.md")).toBe(model.controller);
    await wait(1500);
    expect(s.vault.files.get("b.md")).toBe("text more");
    expect(s.vault.drafts.has("a.md")).toBe(false);
  });
});

describe("restoring a recovery copy", () => {
  it("closes the document's tabs and reopens it with the recovered text, which is then saved", async () => {
    const s = await studio();
    s.vault.files.set("a.md", "on disk");
    await s.open("a.md");
    expect(await s.workspace.restore("v1:a.md", "recovered")).toBe(true);
    await flush();
    expect(documentTabs(s.shell)).toHaveLength(1);
    const model = s.workspace.activeModel()!;
    expect(model.buffer.text).toBe("recovered");
    await wait(1500);
    expect(s.vault.files.get("a.md")).toBe("recovered");
  });
});

describe("closing with unsaved text", () => {
  it("asks before closing a tab whose save failed, and closes with the recovery copy", async () => {
    const s = await studio();
    s.vault.files.set("a.md", "text");
    const model = await s.open("a.md");
    s.vault.fail("vault_save_document", () => ({ code: "permission_denied" }));
    typeAtEnd(model, "!");
    const tabId = allTabs(s.shell.state).at(-1)!.id;
    s.shell.closeTab(tabId);
    await wait(0);
    expect(s.consent.getSnapshot()).toMatchObject({ kind: "recovery-only" });
    expect(documentTabs(s.shell)).toHaveLength(1);
    s.consent.closeWithRecoveryCopy();
    await flush();
    expect(documentTabs(s.shell)).toHaveLength(0);
    expect(s.vault.drafts.get("a.md")?.markdown).toBe("text!");
  });

  it("exits without a notice when everything is saved, and not at all when nothing protects", async () => {
    const s = await studio();
    s.vault.files.set("a.md", "text");
    const model = await s.open("a.md");
    const host = { confirms: 0, inert: [] as boolean[] };
    const exit = () =>
      answerExitRequest({
        consent: () => s.consent,
        confirmExit: async () => (host.confirms += 1),
        setInert: (inert) => host.inert.push(inert),
      });
    exit();
    await flush();
    expect(host).toEqual({ confirms: 1, inert: [true] });
    s.consent.release();
    s.vault.fail("vault_save_document", () => ({ code: "read_only_filesystem" }));
    s.vault.fail("vault_write_recovery_draft", () => ({ code: "disk_full" }));
    typeAtEnd(model, "!");
    exit();
    await wait(2000);
    expect(host.confirms).toBe(1);
    expect(s.consent.getSnapshot()).toMatchObject({ title: "Close TAVO", kind: "unprotected" });
  });
});
