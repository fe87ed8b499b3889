import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DraftStore } from "../../editing/draft-store";
import { DocumentPersistence } from "../../editing/persistence";
import { SessionRegistry } from "../../editing/session-registry";
import { TestVault } from "../../editing/test-vault";
import { boardTexts, readTexts } from "../messages";
import { addNote } from "../model/edits";
import { BoardModel, type BoardModelHost } from "./board-model";
import { boardStatusLine } from "./board-status";

const wait = (ms: number) => vi.advanceTimersByTimeAsync(ms);

function setup(options: { vaultOpen?: boolean } = {}) {
  const vault = new TestVault();
  // Boards are stored as given; only Markdown documents get an identity block.
  vault.transport.on("vault_create_document", (args) => {
    const path = String(args["path"]);
    if (vault.files.has(path)) throw { code: "already_exists", detail: "taken", path };
    vault.files.set(path, String(args["contents"]));
    return { path, name: path.split("/").pop(), kind: "canvas", byteSize: 1, modifiedAt: 1 };
  });
  let vaultOpen = options.vaultOpen ?? true;
  const registry = new SessionRegistry({
    persistence: new DocumentPersistence(vault.adapter, vault.changes),
    drafts: new DraftStore(vault.adapter, () => (vaultOpen ? vault.vaultId : null)),
  });
  const promoted: string[] = [];
  const host: BoardModelHost = {
    registry,
    openVaultId: () => (vaultOpen ? vault.vaultId : null),
    createDocument: (vaultId, path, contents) =>
      vault.adapter.createDocument(vaultId, path, contents),
    defaultFolder: () => "boards",
    rememberWorkingFolder: () => {},
    rescan: () => {},
    promote: (locator) => promoted.push(locator),
    edited: () => {},
    isActive: () => true,
  };
  return {
    vault,
    host,
    promoted,
    openVault: () => {
      vaultOpen = true;
    },
  };
}

const stored = {
  version: "1.0",
  nodes: [{ id: "a", type: "text", text: "hi", x: 0, y: 0, width: 260, height: 92, mood: "calm" }],
  edges: [],
};

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("a stored board", () => {
  it("saves an edit through the session with the unknown fields kept", async () => {
    const { vault, host } = setup();
    vault.files.set("plan.canvas", JSON.stringify(stored));
    const model = new BoardModel(host, { locator: vault.locator("plan.canvas") });
    await wait(0);
    expect(model.getSnapshot().phase).toBe("ready");
    expect(model.commit(addNote(model.board, { x: 500, y: 0 }).board)).toBe(true);
    await wait(1600);
    const written = vault.files.get("plan.canvas")!;
    expect(written.endsWith("}\n")).toBe(true);
    const value = JSON.parse(written);
    expect(value.version).toBe("1.0");
    expect(value.nodes[0]).toEqual(stored.nodes[0]);
    expect(value.nodes).toHaveLength(2);
    expect(model.getSnapshot().status?.state).toBe("clean");
  });

  it("never writes a board that does not read back, and says why", async () => {
    const { vault, host } = setup();
    vault.files.set("plan.canvas", JSON.stringify(stored));
    const model = new BoardModel(host, { locator: vault.locator("plan.canvas") });
    await wait(0);
    const broken = {
      ...model.board,
      nodes: [...model.board.nodes, { ...model.board.nodes[0]!, id: "" }],
    };
    model.commit(broken);
    await wait(1600);
    expect(vault.files.get("plan.canvas")).toBe(JSON.stringify(stored));
    const snapshot = model.getSnapshot();
    expect(snapshot.status?.state).toBe("save-error");
    const line = boardStatusLine(snapshot.status, snapshot.verifyFailure);
    expect(line?.text).toBe(
      `${readTexts.verifyFailed(readTexts.nodeWithoutId(2))} ${boardTexts.nothingChanged}`,
    );
  });

  it("shows the reading failure of a file that is not a board", async () => {
    const { vault, host } = setup();
    vault.files.set("plan.canvas", "[1]");
    const model = new BoardModel(host, { locator: vault.locator("plan.canvas") });
    await wait(0);
    expect(model.getSnapshot()).toMatchObject({ phase: "failed", openError: readTexts.notCanvas });
  });

  it("takes in a change made outside on a clean board, and forgets its history", async () => {
    const { vault, host } = setup();
    vault.files.set("plan.canvas", JSON.stringify(stored));
    const model = new BoardModel(host, { locator: vault.locator("plan.canvas") });
    await wait(0);
    model.commit(addNote(model.board, null).board);
    await wait(1600);
    expect(model.getSnapshot().canUndo).toBe(true);
    vault.files.set("plan.canvas", JSON.stringify({ nodes: [], edges: [] }));
    await host.registry.reconcile(vault.locator("plan.canvas"));
    await wait(0);
    expect(model.board.nodes).toEqual([]);
    expect(model.getSnapshot().canUndo).toBe(false);
    expect(model.getSnapshot().status?.state).toBe("clean");
  });
});

describe("an unsaved board", () => {
  it("is stored on its first change under the first free untitled name", async () => {
    const { vault, host, promoted } = setup();
    vault.files.set("boards/Untitled Canvas.canvas", "{}");
    const model = new BoardModel(host, {});
    expect((await model.protect()).protection).toBe("empty");
    model.commit(addNote(model.board, null).board);
    await wait(0);
    expect(promoted).toEqual([vault.locator("boards/Untitled Canvas 2.canvas")]);
    const value = JSON.parse(vault.files.get("boards/Untitled Canvas 2.canvas")!);
    expect(value.nodes).toHaveLength(1);
    expect(model.board.path).toBe("boards/Untitled Canvas 2.canvas");
  });

  it("checks its first store like every save: a board that does not read back creates no file", async () => {
    const { vault, host, promoted } = setup();
    const model = new BoardModel(host, {});
    const note = addNote(model.board, null).board;
    model.commit({ ...note, nodes: [...note.nodes, { ...note.nodes[0]!, id: "" }] });
    await wait(0);
    expect(promoted).toEqual([]);
    expect([...vault.files.keys()].filter((path) => path.endsWith(".canvas"))).toEqual([]);
    const reason = readTexts.verifyFailed(readTexts.nodeWithoutId(2));
    expect(model.getSnapshot().notice).toBe(`${reason} ${boardTexts.nothingChanged}`);
    expect(model.holdsUnstoredBoard).toBe(true);
  });

  it("waits in memory while no Vault is open and is stored when one opens", async () => {
    const { vault, host, openVault } = setup({ vaultOpen: false });
    const model = new BoardModel(host, {});
    model.commit(addNote(model.board, null).board);
    await wait(0);
    expect(model.holdsUnstoredBoard).toBe(true);
    expect((await model.protect()).protection).toBe("unprotected");
    openVault();
    await model.storeInOpenVault();
    await wait(0);
    expect(vault.files.has("boards/Untitled Canvas.canvas")).toBe(true);
    expect(model.holdsUnstoredBoard).toBe(false);
  });
});
