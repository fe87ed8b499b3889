import { describe, expect, it } from "vitest";
import { WispHandover } from "../../shell/studio-services";
import { VaultOperationError } from "../../vault/errors";
import type { DocumentRead } from "../../vault/wire";
import { clearHandoverOnRegistryChange } from "./handover-reset";
import { selectionSource, type SelectedText } from "./selection-source";
import { SourceRegistry } from "./source-registry";
import { DeferredSources } from "../surfaces/deferred-sources";

/** Documents by path; a missing path fails as not_found, a path mapped to null as unreadable. */
class Files {
  docs = new Map<string, DocumentRead | null>();
  reads: string[] = [];

  put(path: string, content: string, tavoId: string | null = null, hash = `sha256:${content}`) {
    this.docs.set(path, { content, contentHash: hash, tavoId });
  }

  async readDocument(_vaultId: string, path: string): Promise<DocumentRead> {
    this.reads.push(path);
    const doc = this.docs.get(path);
    if (doc === undefined) throw new VaultOperationError("not_found");
    if (doc === null) throw new VaultOperationError("permission_denied");
    return doc;
  }
}

function setup(paths = ["a.md", "notes/b.md"]) {
  const files = new Files();
  const registry = new SourceRegistry(files);
  registry.existingMarkdown(
    "v1",
    paths.map((p) => `v1:${p}`),
  );
  const handle = (name: string) =>
    registry.getSnapshot().offers.find((offer) => offer.name === name)!.sourceId;
  return { files, registry, handle };
}

describe("the source registry", () => {
  it("offers every listed document under a stable handle of its Vault's scope", () => {
    const { registry } = setup();
    expect(registry.getSnapshot()).toMatchObject({
      vaultId: "v1",
      scope: 1,
      offers: [
        { sourceId: "scope1-s1", name: "a" },
        { sourceId: "scope1-s2", name: "b" },
      ],
    });
    registry.existingMarkdown("v1", ["v1:c.md", "v1:a.md", "v1:notes/b.md"]);
    expect(registry.getSnapshot().offers.map((o) => o.sourceId)).toEqual([
      "scope1-s1",
      "scope1-s3",
      "scope1-s2",
    ]);
    registry.existingMarkdown("v2", ["v2:a.md"]);
    expect(registry.getSnapshot()).toMatchObject({
      vaultId: "v2",
      scope: 2,
      offers: [{ sourceId: "scope2-s1", name: "a" }],
    });
  });

  it("moves handles along with a renamed document or moved folder, and drops trashed ones", async () => {
    const { registry, files, handle } = setup([
      "a.md",
      "notes/b.md",
      "notes/deep/c.md",
      "notesx.md",
    ]);
    const [a, b, c, x] = [handle("a"), handle("b"), handle("c"), handle("notesx")];
    registry.relocate("v1:a.md", "v1:renamed.md");
    registry.relocate("v1:notes", "v1:archive/notes");
    expect(registry.locatorOf(a)).toBe("v1:renamed.md");
    expect(registry.locatorOf(b)).toBe("v1:archive/notes/b.md");
    expect(registry.locatorOf(c)).toBe("v1:archive/notes/deep/c.md");
    expect(registry.locatorOf(x)).toBe("v1:notesx.md");
    files.put("archive/notes/b.md", "moved text");
    const read = await registry.read(b);
    expect(read.status === "evidence" ? read.evidence.text : read.status).toBe("moved text");
    registry.dropped("v1:archive/notes");
    expect(registry.source(b)).toBeNull();
    expect(await registry.read(c)).toEqual({ status: "missing" });
    expect(registry.getSnapshot().offers.map((o) => o.name)).toEqual(["notesx", "renamed"]);
  });

  it("drops a handle when a complete scan no longer lists its document", () => {
    const { registry, handle } = setup();
    const b = handle("b");
    registry.existingMarkdown("v1", ["v1:a.md"]);
    expect(registry.source(b)).toBeNull();
    registry.existingMarkdown("v1", ["v1:a.md", "v1:notes/b.md"]);
    expect(registry.getSnapshot().offers.find((o) => o.name === "b")!.sourceId).not.toBe(b);
  });

  it("gives evidence with the content hash as revision", async () => {
    const { registry, files, handle } = setup();
    files.put("a.md", "Alpha", "doc_1", "sha256:aa");
    const read = await registry.read(handle("a"));
    expect(read).toMatchObject({
      status: "evidence",
      evidence: { sourceId: handle("a"), name: "a", revision: "sha256:aa", text: "Alpha" },
    });
  });

  const marker = "<!--tavo:private:v1:start-->secret<!--tavo:private:v1:end-->";
  it.each([
    ["a Private region", `Open ${marker} text`],
    ["a Private document", "<!--tavo:private:v1:document-->\nAll of it"],
    ["a malformed privacy comment", "text <!--tavo:private:v1:sta"],
  ])("never gives evidence from a text with %s", async (_name, content) => {
    const { registry, files, handle } = setup();
    files.put("a.md", content);
    expect(await registry.attest(handle("a"))).toBe(true);
    expect(await registry.read(handle("a"))).toEqual({ status: "private" });
  });

  it("withdraws permission from earlier evidence once the document turns Private", async () => {
    const { registry, files, handle } = setup();
    files.put("a.md", "Plain", "doc_1", "sha256:1");
    const first = await registry.read(handle("a"));
    if (first.status !== "evidence") throw new Error("expected evidence");
    expect(first.evidence.permitted()).toBe(true);
    files.put("a.md", `Plain ${marker}`, "doc_1", "sha256:2");
    await registry.read(handle("a"));
    expect(first.evidence.permitted()).toBe(false);
  });

  const identities: [string, [string | null, string], [string | null, string], string][] = [
    ["same id, new text", ["doc_1", "sha256:1"], ["doc_1", "sha256:2"], "evidence"],
    ["another id", ["doc_1", "sha256:1"], ["doc_2", "sha256:1"], "missing"],
    ["id removed", ["doc_1", "sha256:1"], [null, "sha256:1"], "ambiguous"],
    ["no id, same bytes", [null, "sha256:1"], [null, "sha256:1"], "evidence"],
    ["no id, new bytes", [null, "sha256:1"], [null, "sha256:2"], "ambiguous"],
    ["no id, then an id", [null, "sha256:1"], ["doc_1", "sha256:1"], "ambiguous"],
  ];
  it.each(identities)(
    "after attesting, a document with %s reads as %s",
    async (_n, before, after, status) => {
      const { registry, files, handle } = setup();
      files.put("a.md", "one", before[0], before[1]);
      expect(await registry.attest(handle("a"))).toBe(true);
      files.put("a.md", "two", after[0], after[1]);
      expect((await registry.read(handle("a"))).status).toBe(status);
      files.put("a.md", "one", before[0], before[1]);
      // The mark stays: a handle once shown to point elsewhere never reads again.
      expect((await registry.read(handle("a"))).status).toBe(status);
    },
  );

  it("reads a missing document as missing and a failed read as unreadable", async () => {
    const { registry, files, handle } = setup();
    expect(await registry.read(handle("a"))).toEqual({ status: "missing" });
    files.docs.set("notes/b.md", null);
    expect(await registry.read(handle("b"))).toEqual({ status: "unreadable" });
    expect(await registry.read("scope9-s1")).toEqual({ status: "missing" });
  });

  it("lets a failed attestation be tried again, and answers a good one once", async () => {
    const { registry, files, handle } = setup();
    expect(await registry.attest(handle("a"))).toBe(false);
    files.put("a.md", "now here");
    expect(await registry.attest(handle("a"))).toBe(true);
    const readsBefore = files.reads.length;
    expect(await registry.attest(handle("a"))).toBe(true);
    expect(files.reads.length).toBe(readsBefore);
  });

  it("drops a read that answers after another Vault opened", async () => {
    const { registry, files, handle } = setup();
    files.put("a.md", "old Vault");
    const pending = registry.read(handle("a"));
    registry.existingMarkdown("v2", ["v2:a.md"]);
    expect(await pending).toEqual({ status: "missing" });
  });

  it("forgets every handle when the Vault closes", () => {
    const { registry, handle } = setup();
    const a = handle("a");
    registry.closed();
    expect(registry.getSnapshot()).toMatchObject({ vaultId: null, offers: [] });
    expect(registry.source(a)).toBeNull();
  });
});

describe("a selection handed to Wisp", () => {
  const selected = (change: Partial<SelectedText> = {}): SelectedText => ({
    vaultId: "v1",
    documentName: "Draft",
    documentId: "doc_1",
    revision: "sha256:ab",
    from: 10,
    to: 42,
    fromLine: 3,
    toLine: 3,
    text: "the chosen words",
    touchesPrivate: false,
    ...change,
  });

  it("names the lines and carries the selection's own revision", async () => {
    const one = selectionSource(selected())!;
    expect(one.name).toBe("Draft (line 3)");
    expect(one.sourceId).toMatch(/^excerpt-\d+$/);
    const many = selectionSource(selected({ toLine: 7 }))!;
    expect(many.name).toBe("Draft (lines 3–7)");
    expect(many.sourceId).not.toBe(one.sourceId);
    expect(await one.attest()).toBe(true);
    expect(await one.read()).toMatchObject({
      status: "evidence",
      evidence: { revision: "sel-doc_1-sha256:ab-10-42", text: "the chosen words" },
    });
  });

  it("asks again when read whether the text may still leave, refusing it once made Private", async () => {
    let shareable = true;
    const source = selectionSource(selected({ stillShareable: () => shareable }))!;
    expect((await source.read()).status).toBe("evidence");
    shareable = false;
    expect(await source.read()).toEqual({ status: "private" });
    const broken = selectionSource(
      selected({
        stillShareable: () => {
          throw new Error("editor gone");
        },
      }),
    )!;
    expect(await broken.read()).toEqual({ status: "private" });
  });

  it("refuses a selection that touches Private writing", () => {
    expect(selectionSource(selected({ touchesPrivate: true }))).toBeNull();
    expect(selectionSource(selected({ text: "a <!--tavo:private:v1:end--> b" }))).toBeNull();
  });
});

describe("a waiting hand-over", () => {
  it("is dropped when the registry moves to another Vault or closes, not on a rescan", () => {
    const { registry } = setup();
    const handover = new WispHandover();
    clearHandoverOnRegistryChange(registry, handover);
    handover.offer({ text: "words" });
    registry.existingMarkdown("v1", ["v1:a.md"]);
    registry.relocate("v1:a.md", "v1:b.md");
    expect(handover.getSnapshot()).toEqual({ text: "words" });
    registry.existingMarkdown("v2", ["v2:a.md"]);
    expect(handover.getSnapshot()).toBeNull();
    handover.offer({ text: "more" });
    registry.closed();
    expect(handover.getSnapshot()).toBeNull();
  });
});

describe("documents a scan cut short reached", () => {
  it("are offered, and a scan cut short drops nothing it did not reach", () => {
    const { registry } = setup([]);
    registry.existingMarkdown("v1", ["v1:a.md", "v1:b.md"], false);
    expect(registry.getSnapshot().offers.map((o) => o.name)).toEqual(["a", "b"]);
    const before = registry.getSnapshot().offers;
    registry.existingMarkdown("v1", ["v1:c.md"], false);
    expect(registry.getSnapshot().offers.map((o) => o.name)).toEqual(["a", "b", "c"]);
    expect(registry.getSnapshot().offers.slice(0, 2)).toEqual(before);
    registry.existingMarkdown("v1", ["v1:c.md"]);
    expect(registry.getSnapshot().offers.map((o) => o.name)).toEqual(["c"]);
  });
});

describe("the registry's stand-in at start-up", () => {
  it("passes on a trashed document before and after the registry loads, and a cut-short scan", async () => {
    const files = new Files();
    const deferred = new DeferredSources(files);
    deferred.existingMarkdown("v1", ["v1:a.md", "v1:notes/b.md", "v1:notes/c.md"], false);
    deferred.dropped("v1:notes/b.md");
    const registry = await deferred.registry();
    expect(registry.getSnapshot().offers.map((o) => o.name)).toEqual(["a", "c"]);
    deferred.dropped("v1:a.md");
    expect(registry.getSnapshot().offers.map((o) => o.name)).toEqual(["c"]);
  });
});
