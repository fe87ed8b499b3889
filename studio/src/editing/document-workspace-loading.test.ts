// The document model (and the editor engine with it) arrives on first use: these cases hold its
// module back to see what the tabs get while it loads. Each case starts from a fresh module
// graph, so the model has not loaded yet.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { allTabs, currentEntry, type ShellState } from "../shell/shell-state";
import { deferred } from "../vault/test-transport";

let modelImports = 0;
let release = deferred<void>();

beforeEach(() => {
  vi.resetModules();
  modelImports = 0;
  release = deferred<void>();
  vi.doMock("./document-model", async (importOriginal) => {
    modelImports += 1;
    await release.promise;
    return importOriginal();
  });
});

afterEach(() => {
  vi.doUnmock("./document-model");
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

async function studio(options: { open?: boolean } = {}) {
  // Everything from the same fresh module graph as the workspace, so stores and errors match.
  const { DocumentWorkspace, loadDocumentModel } = await import("./document-workspace");
  const { MemoryStorage, Preferences } = await import("../shell/preferences");
  const { ShellStore } = await import("../shell/shell-store");
  const { VaultStore } = await import("../vault/vault-store");
  const { ConsentCoordinatorStore } = await import("./consent-coordinator");
  const { DraftStore } = await import("./draft-store");
  const { DocumentPersistence } = await import("./persistence");
  const { SessionRegistry } = await import("./session-registry");
  const { TestVault } = await import("./test-vault");
  const vault = new TestVault();
  vault.transport
    .on("vault_open", (args) => ({
      descriptor: { vaultId: vault.vaultId, root: args["root"], name: "Notes" },
      origin: "opened",
    }))
    .on("vault_scan", () => ({ vaultId: vault.vaultId, entries: [], truncated: false }));
  const preferences = new Preferences(new MemoryStorage());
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
  if (options.open !== false) await store.openRoot("/home/ada/Notes");
  /** Lets the model's module arrive and waits until the workspace has used it. */
  const arrive = async () => {
    release.resolve();
    expect(await loadDocumentModel()).not.toBeNull();
    await settle();
  };
  return { vault, shell, workspace, arrive };
}

const documentTabIds = (shell: { readonly state: ShellState }) =>
  allTabs(shell.state)
    .filter((tab) => currentEntry(tab).kind === "editor")
    .map((tab) => tab.id);

describe("the document model loads with the first document tab", () => {
  it("is not loaded while no tab shows a document", async () => {
    const s = await studio();
    s.shell.openTab({ kind: "canvas", title: "board", locator: s.vault.locator("b.canvas") });
    await settle();
    expect(modelImports).toBe(0);
    expect(s.workspace.activeModel()).toBeUndefined();
  });

  it("makes the tab's model once it arrives, which then opens the file", async () => {
    const s = await studio();
    s.vault.files.set("plan.md", "# Plan\n");
    let versions = 0;
    s.workspace.subscribe(() => (versions += 1));
    s.shell.openTab({ kind: "editor", title: "plan", locator: s.vault.locator("plan.md") });
    await settle();
    expect(modelImports).toBe(1);
    expect(s.workspace.activeModel()).toBeUndefined();
    expect(s.vault.count("vault_read_document")).toBe(0);
    await s.arrive();
    expect(versions).toBe(1);
    const model = s.workspace.activeModel()!;
    expect(model.getSnapshot()).toMatchObject({ phase: "ready", locator: "v1:plan.md" });
    expect(model.currentText()).toBe("# Plan\n");
  });

  it("makes nothing for a tab closed while it loads", async () => {
    const s = await studio();
    s.vault.files.set("plan.md", "# Plan\n");
    s.shell.openTab({ kind: "editor", title: "plan", locator: s.vault.locator("plan.md") });
    const [tabId] = documentTabIds(s.shell);
    s.shell.closeTab(tabId!);
    await settle();
    expect(documentTabIds(s.shell)).toEqual([]);
    await s.arrive();
    expect(s.workspace.activeModel()).toBeUndefined();
    expect(s.workspace.showsLocator("v1:plan.md")).toBe(false);
    expect(s.vault.count("vault_read_document")).toBe(0);
  });

  it("gives an untitled document a buffer the writer can type in at once", async () => {
    const s = await studio({ open: false });
    s.shell.openDestination("editor");
    await settle();
    expect(s.workspace.activeModel()).toBeUndefined();
    await s.arrive();
    const model = s.workspace.activeModel()!;
    expect(model.getSnapshot().phase).toBe("unstored");
    model.buffer.dispatch({ changes: { from: 0, insert: "idea" } });
    expect(model.currentText()).toBe("idea");
    expect(model.holdsUnstoredText).toBe(true);
  });

  it("keeps a recovery copy restored while it loads for the tab that opens", async () => {
    const s = await studio();
    s.vault.files.set("a.md", "on disk");
    expect(await s.workspace.restore("v1:a.md", "recovered")).toBe(true);
    await s.arrive();
    expect(s.workspace.activeModel()?.currentText()).toBe("recovered");
  });
});
