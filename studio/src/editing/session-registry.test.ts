import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DraftStore } from "./draft-store";
import { DocumentPersistence } from "./persistence";
import { SessionRegistry } from "./session-registry";
import { hashOf, TestVault } from "./test-vault";

function setup() {
  const vault = new TestVault();
  vault.files.set("a.md", "alpha");
  vault.files.set("b.md", "beta");
  const registry = new SessionRegistry({
    persistence: new DocumentPersistence(vault.adapter, vault.changes),
    drafts: new DraftStore(vault.adapter, () => vault.vaultId),
  });
  /** An editor holding the document: its own buffer text. */
  const editor = (path: string, initial: string) => {
    const buffer = { text: initial, revision: 0 };
    const handle = registry.open({
      locator: vault.locator(path),
      documentId: "",
      baseDigest: hashOf(initial),
      owner: buffer,
      snapshot: () => ({ documentId: "", text: buffer.text, revision: buffer.revision }),
    });
    return {
      handle,
      buffer,
      type(text: string) {
        buffer.text += text;
        buffer.revision += 1;
        handle.controller.noteChange();
      },
    };
  };
  return { vault, registry, editor };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("holders of a session", () => {
  it("shares one controller, and the last holder to leave saves and ends it", async () => {
    const { vault, registry, editor } = setup();
    const first = editor("a.md", "alpha");
    const second = registry.open({
      locator: vault.locator("a.md"),
      documentId: "",
      baseDigest: "ignored",
      owner: first.buffer,
      snapshot: () => null,
    });
    expect(second.controller).toBe(first.handle.controller);
    first.type("!");
    await second.close();
    expect(registry.get(vault.locator("a.md"))).toBe(first.handle.controller);
    await first.handle.close();
    expect(vault.files.get("a.md")).toBe("alpha!");
    expect(registry.get(vault.locator("a.md"))).toBeUndefined();
    expect(first.handle.controller.isDestroyed).toBe(true);
  });

  it("cannot save a document held by two different buffers", async () => {
    const { vault, registry, editor } = setup();
    const one = editor("a.md", "alpha");
    registry.open({
      locator: vault.locator("a.md"),
      documentId: "",
      baseDigest: hashOf("alpha"),
      owner: {},
      snapshot: () => ({ documentId: "", text: "other", revision: 1 }),
    });
    one.type("!");
    await vi.advanceTimersByTimeAsync(1500);
    expect(one.handle.controller.status()).toMatchObject({
      state: "save-error",
      failure: "unknown",
    });
    expect(vault.count("vault_save_document")).toBe(0);
    expect(vault.files.get("a.md")).toBe("alpha");
  });

  it("keeps a session that was opened again during its final flush", async () => {
    const { vault, editor, registry } = setup();
    const one = editor("a.md", "alpha");
    one.type("!");
    const closing = one.handle.close();
    const again = editor("a.md", "alpha!");
    await closing;
    expect(registry.get(vault.locator("a.md"))).toBe(again.handle.controller);
    expect(again.handle.controller.isDestroyed).toBe(false);
    vault.outside("a.md", "changed");
    await settle();
    expect(again.handle.controller.status().reloadRequired).toBe(true);
  });
});

describe("following the files", () => {
  it("re-checks a document when its file changes, and no other", async () => {
    const { vault, editor } = setup();
    const a = editor("a.md", "alpha");
    const b = editor("b.md", "beta");
    vault.outside("a.md", "alpha from elsewhere");
    await settle();
    expect(a.handle.controller.status().reloadRequired).toBe(true);
    expect(b.handle.controller.status().reloadRequired).toBe(false);
    expect(vault.count("vault_document_status")).toBe(1);
  });

  it("re-checks every document when the watcher overflowed", async () => {
    const { vault, editor } = setup();
    const a = editor("a.md", "alpha");
    const b = editor("b.md", "beta");
    vault.files.set("a.md", "x");
    vault.files.delete("b.md");
    vault.transport.emit("vault://changed", { vaultId: vault.vaultId, paths: [] });
    await settle();
    expect(a.handle.controller.status().reloadRequired).toBe(true);
    expect(b.handle.controller.status().state).toBe("detached");
  });

  it("skips a document whose status cannot be read", async () => {
    const { vault, editor, registry } = setup();
    const a = editor("a.md", "alpha");
    vault.fail("vault_document_status", () => ({ code: "unknown_io" }));
    vault.files.delete("a.md");
    await registry.reconcile();
    expect(a.handle.controller.status().state).toBe("clean");
  });

  it("re-checks on focus and flushes when the page is hidden", async () => {
    const { vault, editor, registry } = setup();
    const target = new EventTarget();
    registry.attachWindow(target as unknown as Window);
    const a = editor("a.md", "alpha");
    const b = editor("b.md", "beta");
    b.type("!");
    vault.files.set("a.md", "moved on");
    target.dispatchEvent(new Event("focus"));
    await settle();
    expect(a.handle.controller.status().reloadRequired).toBe(true);
    target.dispatchEvent(new Event("pagehide"));
    await settle();
    expect(vault.files.get("b.md")).toBe("beta!");
  });

  it("flushes the document left behind and re-checks the one activated", async () => {
    const { vault, editor, registry } = setup();
    const a = editor("a.md", "alpha");
    const b = editor("b.md", "beta");
    registry.activate(vault.locator("a.md"));
    a.type("!");
    vault.files.set("b.md", "beta elsewhere");
    registry.activate(vault.locator("b.md"));
    await settle();
    expect(vault.files.get("a.md")).toBe("alpha!");
    expect(b.handle.controller.status().reloadRequired).toBe(true);
  });

  it("follows a moved document with its session and its watch", async () => {
    const { vault, editor, registry } = setup();
    const a = editor("a.md", "alpha");
    vault.files.set("moved/a.md", vault.files.get("a.md")!);
    vault.files.delete("a.md");
    expect(registry.retarget(vault.locator("a.md"), vault.locator("moved/a.md"))).toBe(true);
    expect(registry.get(vault.locator("moved/a.md"))).toBe(a.handle.controller);
    vault.outside("a.md", null);
    await settle();
    expect(a.handle.controller.status().state).toBe("clean");
    a.type("!");
    expect(await registry.flushAll()).toBe(true);
    expect(vault.files.get("moved/a.md")).toBe("alpha!");
  });

  it("reports whether anything is still unsaved after flushing all", async () => {
    const { vault, editor, registry } = setup();
    const a = editor("a.md", "alpha");
    vault.fail("vault_save_document", () => ({ code: "disk_full" }));
    a.type("!");
    expect(await registry.flushAll()).toBe(false);
    vault.succeed("vault_save_document");
    expect(await registry.flushAll()).toBe(true);
  });
});
