import { describe, expect, it } from "vitest";
import { Observable } from "../../shell/observable";
import type { OpenMode } from "../../vault/vault-state";
import { readOpenRequests, readReadOnlyContent } from "./open-files-wire";
import {
  isInside,
  OpenFilesStore,
  vaultRootFor,
  type FileTabOpener,
  type OpenFilesVault,
  type VaultView,
} from "./open-files-store";

const known = (vaultId: string, root: string) => ({
  vaultId,
  root,
  name: vaultId,
  lastOpenedAt: 1,
});

/** A Vault state that opens the roots it is told about and fails the others. */
class FakeVault extends Observable<VaultView> implements OpenFilesVault {
  readonly opened: { root: string; mode: OpenMode }[] = [];

  constructor(
    private readonly ids: Record<string, string>,
    view: Partial<VaultView> = {},
  ) {
    super({
      vault: { phase: "closed" },
      attempt: { status: "idle" },
      registry: { vaults: [], activeVaultId: null },
      ...view,
    });
  }

  /** A Vault opening (the one at start-up) until `finishOpening()`. */
  holdNextOpening(): void {
    this.set({ ...this.getSnapshot(), attempt: { status: "opening", step: "opening" } });
  }

  finishOpening(): void {
    this.set({ ...this.getSnapshot(), attempt: { status: "idle" } });
  }

  async openRoot(root: string, mode: OpenMode = {}): Promise<void> {
    this.opened.push({ root, mode });
    const vaultId = this.ids[root];
    if (vaultId === undefined) {
      this.set({ ...this.getSnapshot(), vault: { phase: "closed" } });
      return;
    }
    this.set({
      ...this.getSnapshot(),
      vault: {
        phase: "open",
        descriptor: { vaultId, root, name: vaultId },
        origin: "opened",
        recovery: { status: "checked", report: null },
        retrying: false,
      },
    });
  }
}

function openVault(vaultId: string, root: string): VaultView["vault"] {
  return {
    phase: "open",
    descriptor: { vaultId, root, name: vaultId },
    origin: "opened",
    recovery: { status: "checked", report: null },
    retrying: false,
  };
}

const accepted = (path: string, kind = "markdown") => ({
  path,
  name: path.slice(path.lastIndexOf("/") + 1),
  kind,
});

/** A channel whose queue the test fills; the event handler is kept so the test can fire it. */
function fakeChannel(reads: Record<string, unknown> = {}) {
  const queue: unknown[] = [];
  const readPaths: string[] = [];
  let handler: (() => void) | null = null;
  return {
    queue,
    readPaths,
    fire: () => handler?.(),
    channel: {
      take: async () => queue.splice(0),
      read: async (path: string) => {
        readPaths.push(path);
        if (!(path in reads)) throw new Error("not handed over");
        return reads[path];
      },
      listen: (next: () => void) => {
        handler = next;
        return () => (handler = null);
      },
    },
  };
}

function tabRecorder() {
  const opened: Parameters<FileTabOpener["open"]>[0][] = [];
  return { opened, tabs: { open: (entry: (typeof opened)[number]) => opened.push(entry) } };
}

const settle = async () => {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
};

describe("which Vault holds a file", () => {
  it("is decided by whole path segments, the open Vault first, else the longest known root", () => {
    const view: VaultView = {
      vault: openVault("open", "/home/w/open"),
      attempt: { status: "idle" },
      registry: {
        vaults: [known("v", "/data/v"), known("v2", "/data/v2"), known("deep", "/data/v/inner")],
        activeVaultId: null,
      },
    };
    const cases: [string, string | null][] = [
      ["/home/w/open/a.md", "/home/w/open"],
      ["/data/v/notes/a.md", "/data/v"],
      ["/data/v2/a.md", "/data/v2"],
      ["/data/v/inner/a.md", "/data/v/inner"],
      ["/data/vault/a.md", null],
      ["/data/v", null],
      ["/home/w/opened.md", null],
    ];
    for (const [path, root] of cases) expect(vaultRootFor(view, path), path).toBe(root);
    expect(isInside("/", "/a.md")).toBe(true);
  });
});

describe("opening handed-over files", () => {
  it("opens a file of the open Vault in a tab without opening the Vault again", async () => {
    const vault = new FakeVault({}, { vault: openVault("v1", "/w/notes") });
    const { channel, queue } = fakeChannel();
    const { opened, tabs } = tabRecorder();
    queue.push(accepted("/w/notes/plans/June.md"), accepted("/w/notes/map.canvas", "canvas"));
    new OpenFilesStore(channel, vault, tabs).start();
    await settle();
    expect(vault.opened).toEqual([]);
    expect(opened).toEqual([
      { id: "v1:plans/June.md", kind: "markdown", name: "June.md", path: "plans/June.md" },
      { id: "v1:map.canvas", kind: "canvas", name: "map.canvas", path: "map.canvas" },
    ]);
  });

  it("opens the known Vault that holds a file, once the Vault opening at start-up has settled", async () => {
    const vault = new FakeVault(
      { "/w/known": "k1" },
      { registry: { vaults: [known("k1", "/w/known")], activeVaultId: null } },
    );
    vault.holdNextOpening();
    const { channel, queue } = fakeChannel();
    const { opened, tabs } = tabRecorder();
    queue.push(accepted("/w/known/a.md"));
    new OpenFilesStore(channel, vault, tabs).start();
    await settle();
    expect(vault.opened).toEqual([]);
    vault.finishOpening();
    await settle();
    expect(vault.opened).toEqual([{ root: "/w/known", mode: {} }]);
    expect(opened.map((entry) => entry.id)).toEqual(["k1:a.md"]);
  });

  it("opens no tab when the Vault did not open (failed or declined)", async () => {
    const vault = new FakeVault(
      {},
      { registry: { vaults: [known("gone", "/w/gone")], activeVaultId: null } },
    );
    const { channel, queue } = fakeChannel();
    const { opened, tabs } = tabRecorder();
    queue.push(accepted("/w/gone/a.md"));
    new OpenFilesStore(channel, vault, tabs).start();
    await settle();
    expect(vault.opened).toEqual([{ root: "/w/gone", mode: {} }]);
    expect(opened).toEqual([]);
  });

  it("asks about a file outside every Vault and follows each answer, one file at a time", async () => {
    const vault = new FakeVault({ "/loose": "adopted" });
    const { channel, queue, readPaths, fire } = fakeChannel({
      "/elsewhere/b.md": { text: "# B" },
    });
    const { opened, tabs } = tabRecorder();
    const store = new OpenFilesStore(channel, vault, tabs);
    queue.push(accepted("/loose/a.md"), accepted("/elsewhere/b.md"));
    store.start();
    await settle();
    expect(store.getSnapshot().question?.path).toBe("/loose/a.md");

    // A file that arrives meanwhile waits its turn behind the question.
    queue.push(accepted("/third/c.txt", "other-file"));
    fire();
    await settle();
    expect(store.getSnapshot().question?.path).toBe("/loose/a.md");

    store.choose("open-folder");
    await settle();
    expect(vault.opened).toEqual([{ root: "/loose", mode: { adoptIfPlain: true } }]);
    expect(opened.map((entry) => entry.id)).toEqual(["adopted:a.md"]);
    expect(store.getSnapshot().question?.path).toBe("/elsewhere/b.md");

    store.choose("read-only");
    await settle();
    expect(readPaths).toEqual(["/elsewhere/b.md"]);
    expect(store.getSnapshot().readOnly).toEqual({
      file: { status: "accepted", ...accepted("/elsewhere/b.md") },
      content: { status: "text", text: "# B" },
    });
    expect(store.getSnapshot().question?.path).toBe("/third/c.txt");

    store.choose("cancel");
    await settle();
    expect(store.getSnapshot().question).toBeNull();
    expect(vault.opened).toHaveLength(1);
    expect(opened).toHaveLength(1);
  });

  it("collects refused files for the writer without holding up the others", async () => {
    const vault = new FakeVault({}, { vault: openVault("v1", "/w") });
    const { channel, queue } = fakeChannel();
    const { opened, tabs } = tabRecorder();
    const store = new OpenFilesStore(channel, vault, tabs);
    queue.push(
      {
        path: "/w/missing.md",
        name: "missing.md",
        refusal: "\u201cmissing.md\u201d was not found.",
      },
      accepted("/w/a.md"),
      { path: "/w/folder", name: "folder", refusal: "\u201cfolder\u201d is a folder, not a file." },
    );
    store.start();
    await settle();
    expect(opened.map((entry) => entry.id)).toEqual(["v1:a.md"]);
    expect(store.getSnapshot().refused.map((file) => file.refusal)).toEqual([
      "\u201cmissing.md\u201d was not found.",
      "\u201cfolder\u201d is a folder, not a file.",
    ]);
    store.dismissRefused();
    expect(store.getSnapshot().refused).toEqual([]);
  });

  it("shows a read failure, and drops a read that finishes after the view was closed", async () => {
    const vault = new FakeVault({});
    const { channel, queue } = fakeChannel();
    const store = new OpenFilesStore(channel, vault, tabRecorder().tabs);
    queue.push(accepted("/x/a.md"));
    store.start();
    await settle();
    store.choose("read-only");
    await settle();
    expect(store.getSnapshot().readOnly?.content).toEqual({
      status: "failed",
      message: "not handed over",
    });

    let answer: (value: unknown) => void = () => undefined;
    const slow = new OpenFilesStore(
      { ...channel, read: () => new Promise((resolve) => (answer = resolve)) },
      vault,
      tabRecorder().tabs,
    );
    queue.push(accepted("/x/b.md"));
    slow.start();
    await settle();
    slow.choose("read-only");
    await settle();
    expect(slow.getSnapshot().readOnly?.content).toEqual({ status: "loading" });
    slow.closeReadOnly();
    answer({ text: "late" });
    await settle();
    expect(slow.getSnapshot().readOnly).toBeNull();
  });

  it("takes nothing and asks nothing outside the program", async () => {
    const vault = new FakeVault({});
    const store = new OpenFilesStore(
      {
        take: () => Promise.reject(new Error("absent")),
        read: async () => null,
        listen: () => () => {},
      },
      vault,
      tabRecorder().tabs,
    );
    store.start();
    await settle();
    expect(store.getSnapshot()).toEqual({ question: null, refused: [], readOnly: null });
  });
});

describe("the program's answers", () => {
  it("keeps every file with a path, with a default for each other field", () => {
    expect(
      readOpenRequests([
        { path: "/a/b.md", name: "b.md", kind: "markdown" },
        { path: "/a/c.weird", kind: "folder" },
        { path: "/a/gone.md", name: "gone.md", refusal: "gone" },
        { name: "no path" },
        "text",
        { path: "" },
      ]),
    ).toEqual([
      { status: "accepted", path: "/a/b.md", name: "b.md", kind: "markdown" },
      { status: "accepted", path: "/a/c.weird", name: "c.weird", kind: "other-file" },
      { status: "refused", path: "/a/gone.md", name: "gone.md", refusal: "gone" },
    ]);
    expect(readOpenRequests({ files: [] })).toEqual([]);
  });

  it("reads each form of a read-only answer, and anything else as a failure", () => {
    const cases: [unknown, unknown][] = [
      [{ text: "" }, { status: "text", text: "" }],
      [{ notText: true }, { status: "not-text" }],
      [{ tooLarge: true, byteSize: 20 }, { status: "too-large" }],
      [{ tooLarge: "yes" }, { status: "failed", message: "unreadable" }],
      [null, { status: "failed", message: "unreadable" }],
    ];
    for (const [answer, content] of cases)
      expect(readReadOnlyContent(answer, "unreadable")).toEqual(content);
  });
});
