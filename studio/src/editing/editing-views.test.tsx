// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { App } from "../app/app";
import { AppearanceStore } from "../shell/appearance-store";
import { signedOut, UpdateService } from "../shell/native-services";
import { MemoryStorage, Preferences } from "../shell/preferences";
import { allTabs, currentEntry } from "../shell/shell-state";
import { ShellStore } from "../shell/shell-store";
import { StudioFold } from "../shell/studio-fold";
import { WispHandover, type StudioServices } from "../shell/studio-services";
import { safeWindow } from "../shell/window-controls";
import { VaultStore } from "../vault/vault-store";
import { ConsentCoordinatorStore } from "./consent-coordinator";
import { loadDocumentModel } from "./document-workspace";
import { createEditingServices } from "./editing-services";
import { runRecoveryCheck } from "./recovery-check";
import { hashOf, TestVault } from "./test-vault";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function studio() {
  const vault = new TestVault();
  vault.transport
    .on("vault_open", (args) => ({
      descriptor: { vaultId: vault.vaultId, root: args["root"], name: "Notes" },
      origin: "opened",
    }))
    .on("vault_scan", () => ({ vaultId: vault.vaultId, entries: [], truncated: false }))
    .on("vault_close", () => null)
    .on("platform_info", () => ({ appName: "TAVO", appVersion: "0.1.0" }));
  const preferences = new Preferences(new MemoryStorage());
  const adapter = vault.adapter;
  const store = new VaultStore({
    adapter,
    preferences,
    recoveryCheck: (vaultId) => runRecoveryCheck(adapter, vaultId),
  });
  const consent = new ConsentCoordinatorStore({ writeText: async () => undefined });
  const shell = new ShellStore({ preferences, consent });
  store.setWorkspace(shell);
  const editing = createEditingServices({
    adapter,
    changes: vault.changes,
    vault: store,
    shell,
    consent,
  });
  const call = (command: string, args: Record<string, unknown> = {}) => adapter.call(command, args);
  const services: StudioServices = {
    appearance: new AppearanceStore(
      preferences,
      {
        get: () => ({ prefersDark: false, prefersReducedMotion: false }),
        subscribe: () => () => {},
      },
      document.documentElement,
    ),
    vault: store,
    account: signedOut,
    updates: new UpdateService(call),
    shell,
    handover: new WispHandover(),
    editing,
    window: safeWindow(null),
    fold: new StudioFold({
      controls: null,
      setStudioOpen: (open) => shell.setStudioOpen(open),
      closeSettings: () => shell.closeSettings(),
      sleep: async () => {},
    }),
    call,
  };
  return { vault, store, shell, consent, services, editing };
}

let container: HTMLElement;
let root: Root;
const tick = (ms: number) => act(() => new Promise((resolve) => setTimeout(resolve, ms)));
/** Lets pending work finish, including parts of the Studio that load when first shown. */
const settle = async () => {
  await tick(0);
  for (
    let waited = 0;
    container.querySelector(".deferred-part") !== null && waited < 5000;
    waited += 10
  )
    await tick(10);
};
const text = (selector: string) => container.querySelector(selector)?.textContent ?? null;
const buttons = (scope: Element | null) =>
  [...(scope?.querySelectorAll("button") ?? [])].map((b) => b.textContent);
const click = (scope: Element | null, label: string) =>
  act(() =>
    [...(scope?.querySelectorAll("button") ?? [])].find((b) => b.textContent === label)!.click(),
  );

// The document model and its editor engine load on first use; these cases start with them here.
beforeAll(async () => {
  expect(await loadDocumentModel()).not.toBeNull();
});

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

describe("the document tab", () => {
  it("shows the document in an editor with its header and footer counts", async () => {
    const s = studio();
    s.vault.files.set("notes/plan.md", "# Plan\n\nTwo words");
    act(() => root.render(<App services={s.services} />));
    await act(() => s.store.openRoot("/home/ada/Notes"));
    act(() => s.shell.openTab({ kind: "editor", title: "plan", locator: "v1:notes/plan.md" }));
    await settle();
    const tab = container.querySelector('section.document-tab[aria-label="plan"]');
    expect(tab?.getAttribute("data-locator")).toBe("v1:notes/plan.md");
    expect(tab?.querySelector('[aria-label="Document text"]')).not.toBeNull();
    expect(text(".document-tab__edited")).toBe("No edits this session");
    expect(
      [...container.querySelectorAll("#document-counts .status-footer__item")].map(
        (e) => e.textContent,
      ),
    ).toEqual(["No changes", "3 words", "17 B", "0 links"]);
  });

  it("offers Reload when the file changed outside, and shows the disk text after it", async () => {
    const s = studio();
    s.vault.files.set("a.md", "mine");
    act(() => root.render(<App services={s.services} />));
    await act(() => s.store.openRoot("/home/ada/Notes"));
    act(() => s.shell.openTab({ kind: "editor", title: "a", locator: "v1:a.md" }));
    await settle();
    act(() => s.vault.outside("a.md", "theirs"));
    await settle();
    const line = container.querySelector('[role="status"][aria-label="Document save status"]');
    expect(line?.querySelector(".document-status-line__text")?.textContent).toBe(
      "This document changed outside TAVO.",
    );
    expect(buttons(line)).toEqual(["Reload"]);
    click(line, "Reload");
    await settle();
    expect(container.querySelector(".cm-content")?.textContent).toBe("theirs");
    expect(container.querySelector('[aria-label="Document save status"]')).toBeNull();
  });

  it("says an untitled document is only in memory while no Vault is open", async () => {
    const s = studio();
    act(() => root.render(<App services={s.services} />));
    act(() => s.shell.openDestination("editor"));
    await settle();
    expect(text('.document-tab [role="note"]')).toBe(
      "This draft is only in memory. TAVO keeps it while the Studio is open, but it needs a Vault before it can be stored — open or create one to keep it.",
    );
  });
});

describe("the close notice", () => {
  it("is a modal dialog for unprotected text, and Escape keeps editing", async () => {
    const s = studio();
    act(() => root.render(<App services={s.services} />));
    act(() => s.shell.openDestination("editor"));
    await settle();
    const model = s.editing.surface.documents.activeModel()!;
    act(() => model.buffer.dispatch({ changes: { from: 0, insert: "unstored idea" } }));
    act(() => s.services.shell.closeTab(s.shell.state.panes[0]!.activeTabId!));
    await settle();
    const dialog = container.querySelector('[role="alertdialog"]');
    expect(dialog?.getAttribute("aria-modal")).toBe("true");
    expect(dialog?.querySelector("h2")?.textContent).toBe(
      "Action needed · Changes are not protected",
    );
    expect(buttons(dialog)).toEqual(["Keep editing", "Retry protection", "Copy current text"]);
    click(dialog, "Copy current text");
    await settle();
    expect(dialog?.querySelector('[role="status"]')?.textContent).toBe(
      "Current text copied. This does not save it to the Vault.",
    );
    act(() => {
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    expect(container.querySelector('[role="alertdialog"]')).toBeNull();
    expect(allTabs(s.shell.state).map((t) => currentEntry(t).kind)).toEqual(["editor"]);
  });
});

describe("the unfinished-work panel", () => {
  it("lists drafts and findings with their sentences and buttons", async () => {
    const s = studio();
    s.vault.files.set("kept.md", "saved");
    s.vault.drafts.set("kept.md", {
      relativePath: "kept.md",
      baseContentHash: hashOf("saved"),
      markdown: "saved and more",
    });
    s.vault.drafts.set("gone.md", { relativePath: "gone.md", baseContentHash: "", markdown: "x" });
    s.vault.findings = [
      { relativePath: "kept.md", outcome: "never-replaced", operationId: "op-1" },
    ];
    act(() => root.render(<App services={s.services} />));
    await act(() => s.store.openRoot("/home/ada/Notes"));
    await settle();
    const panel = container.querySelector("#recovery-panel");
    expect(panel?.querySelector("h2")?.textContent).toBe("TAVO found unfinished work");
    const kept = panel?.querySelector('[data-draft-path="kept.md"]') ?? null;
    expect(kept?.querySelector("p")?.textContent).toBe(
      "Unsaved changes were found. The document on disk has not changed since.",
    );
    expect(buttons(kept)).toEqual(["Restore", "Open saved version", "Compare", "Discard"]);
    expect(buttons(panel?.querySelector('[data-draft-path="gone.md"]') ?? null)).toEqual([
      "Discard",
    ]);
    expect(panel?.querySelector('[data-finding-path="kept.md"] p')?.textContent).toBe(
      "An interrupted save never started writing. The document is unchanged.",
    );
    click(kept, "Restore");
    await settle();
    expect(container.querySelector(".cm-content")?.textContent).toBe("saved and more");
    expect(panel?.querySelector('[data-draft-path="kept.md"]')).toBeNull();
  });
});
