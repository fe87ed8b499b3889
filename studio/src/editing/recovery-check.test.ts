import { describe, expect, it } from "vitest";
import { MemoryStorage, Preferences } from "../shell/preferences";
import { VaultStore } from "../vault/vault-store";
import type { RecoveryDraft } from "../vault/wire";
import { draftVerdictSentences, findingSentences } from "./messages";
import { draftVerdict, runRecoveryCheck, type DraftItem } from "./recovery-check";
import { RecoveryPanel } from "./recovery-panel";
import { hashOf, TestVault } from "./test-vault";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the verdict on a draft", () => {
  const draft = {
    relativePath: "a.md",
    tavoId: null,
    baseContentHash: "sha256:base",
    recoveryContentHash: "sha256:draft",
    markdown: "unsaved",
    savedAt: "",
  } satisfies RecoveryDraft;

  it.each([
    ["the file is gone", null, "detached"],
    ["the file holds the draft's text", "sha256:draft", "already-on-disk"],
    ["the file is still the draft's base", "sha256:base", "newer-than-disk"],
    ["the file is something else", "sha256:other", "diverged"],
  ])("when %s it is %s", (_name, digest, verdict) => {
    expect(draftVerdict(draft, digest)).toBe(verdict);
  });
});

function vaultWithWork() {
  const vault = new TestVault();
  vault.files.set("notes/kept.md", "saved text");
  vault.files.set("notes/done.md", "already saved");
  vault.files.set("notes/other.md", "changed outside");
  const draft = (path: string, base: string, markdown: string) =>
    vault.drafts.set(path, { relativePath: path, baseContentHash: hashOf(base), markdown });
  draft("notes/kept.md", "saved text", "saved text and more");
  draft("notes/done.md", "older", "already saved");
  draft("notes/other.md", "what it was", "my version");
  draft("notes/gone.md", "x", "lost file text");
  vault.findings = [
    { relativePath: "notes/kept.md", outcome: "never-replaced", operationId: "op-1-1" },
  ];
  return vault;
}

describe("the recovery check", () => {
  it("reports each draft with its verdict and each finding, discarding drafts already on disk", async () => {
    const vault = vaultWithWork();
    const report = await runRecoveryCheck(vault.adapter, vault.vaultId);
    expect(report.drafts.map((d) => [d.fileName, d.verdict])).toEqual([
      ["gone.md", "detached"],
      ["kept.md", "newer-than-disk"],
      ["other.md", "diverged"],
    ]);
    expect(report.findings).toEqual([
      {
        operationId: "op-1-1",
        path: "notes/kept.md",
        fileName: "kept.md",
        outcome: "never-replaced",
      },
    ]);
    expect(vault.drafts.has("notes/done.md")).toBe(false);
    expect(vault.drafts.size).toBe(3);
  });

  it("fails as a whole, changing nothing, when a file's state cannot be read", async () => {
    const vault = vaultWithWork();
    vault.fail("vault_document_status", () => ({ code: "permission_denied", detail: "denied" }));
    await expect(runRecoveryCheck(vault.adapter, vault.vaultId)).rejects.toMatchObject({
      code: "permission_denied",
    });
    expect(vault.drafts.size).toBe(4);
  });

  it("has a sentence for every verdict and every outcome", () => {
    expect(draftVerdictSentences["newer-than-disk"]).toBe(
      "Unsaved changes were found. The document on disk has not changed since.",
    );
    expect(findingSentences["never-replaced"]).toBe(
      "An interrupted save never started writing. The document is unchanged.",
    );
  });
});

function openedPanel(vault: TestVault) {
  vault.transport
    .on("vault_open", (args) => ({
      descriptor: { vaultId: vault.vaultId, root: args["root"], name: "Notes" },
      origin: "opened",
    }))
    .on("vault_scan", () => ({ vaultId: vault.vaultId, entries: [], truncated: false }))
    .on("vault_close", () => null);
  const store = new VaultStore({
    adapter: vault.adapter,
    preferences: new Preferences(new MemoryStorage()),
    recoveryCheck: (vaultId) => runRecoveryCheck(vault.adapter, vaultId),
  });
  const restored: string[] = [];
  const opened: string[] = [];
  let restoreWorks = true;
  const panel = new RecoveryPanel({
    vault: store,
    discardDraft: (vaultId, path) => vault.adapter.discardRecoveryDraft(vaultId, path),
    restore: async (locator, text) => {
      restored.push(`${locator}=${text}`);
      return restoreWorks;
    },
    openSaved: (locator) => opened.push(locator),
  });
  return {
    store,
    panel,
    restored,
    opened,
    restoreWorks: (works: boolean) => (restoreWorks = works),
    draft: (name: string): DraftItem => {
      const state = panel.getSnapshot();
      if (state.status !== "shown") throw new Error("panel not shown");
      return state.drafts.find((d) => d.fileName === name)!;
    },
  };
}

describe("the panel when a Vault opens", () => {
  it("lists the drafts and findings, and each decision removes its draft", async () => {
    const vault = vaultWithWork();
    const { store, panel, draft, restored, opened, restoreWorks } = openedPanel(vault);
    await store.openRoot("/home/ada/Notes");
    expect(panel.getSnapshot().status).toBe("shown");
    expect(panel.attention).toBe(4);

    panel.openSaved(draft("other.md"));
    expect(opened).toEqual(["v1:notes/other.md"]);
    expect(panel.attention).toBe(4);

    // The writer kept editing in the consent step: the item stays.
    restoreWorks(false);
    await panel.restore(draft("kept.md"));
    expect(panel.attention).toBe(4);
    restoreWorks(true);
    await panel.restore(draft("kept.md"));
    expect(panel.attention).toBe(3);
    expect(restored).toEqual([
      "v1:notes/kept.md=saved text and more",
      "v1:notes/kept.md=saved text and more",
    ]);

    await panel.discard(draft("gone.md"));
    expect(vault.drafts.has("notes/gone.md")).toBe(false);
    expect(panel.attention).toBe(2);
  });

  it("keeps a draft whose discard failed and says so", async () => {
    const vault = vaultWithWork();
    const { store, panel, draft } = openedPanel(vault);
    await store.openRoot("/home/ada/Notes");
    vault.fail("vault_discard_recovery_draft", () => ({ code: "permission_denied" }));
    const item = draft("gone.md");
    await panel.discard(item);
    const state = panel.getSnapshot();
    expect(state.status === "shown" && state.problems[item.locator]).toBe(
      "This recovery copy could not be discarded. It is still kept.",
    );
    expect(panel.attention).toBe(4);
  });

  it("stays hidden when there is nothing to decide, after the silent discard", async () => {
    const vault = new TestVault();
    vault.files.set("a.md", "same");
    vault.drafts.set("a.md", { relativePath: "a.md", baseContentHash: "", markdown: "same" });
    const { store, panel } = openedPanel(vault);
    await store.openRoot("/home/ada/Notes");
    expect(panel.getSnapshot()).toEqual({ status: "hidden" });
    expect(vault.drafts.size).toBe(0);
  });

  it("shows a failed check with its message, and checks again on request", async () => {
    const vault = vaultWithWork();
    vault.fail("vault_recover", () => ({
      code: "recovery_required",
      detail: "A record is broken.",
    }));
    const { store, panel } = openedPanel(vault);
    await store.openRoot("/home/ada/Notes");
    expect(store.getSnapshot().vault.phase).toBe("open");
    expect(panel.getSnapshot()).toEqual({
      status: "failed",
      message: "A record is broken.",
      checking: false,
    });
    vault.succeed("vault_recover");
    const again = panel.checkAgain();
    expect(panel.getSnapshot()).toMatchObject({ status: "failed", checking: true });
    await again;
    await settle();
    expect(panel.getSnapshot().status).toBe("shown");
    panel.dismiss();
    expect(panel.getSnapshot().status).toBe("hidden");
  });
});
