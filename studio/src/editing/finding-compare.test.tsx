// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { reviewTexts } from "../review/messages";
import { App } from "../app/app";
import { AppearanceStore } from "../shell/appearance-store";
import { signedOut, UpdateService } from "../shell/native-services";
import { MemoryStorage, Preferences } from "../shell/preferences";
import { ShellStore } from "../shell/shell-store";
import { StudioFold } from "../shell/studio-fold";
import { WispHandover, type StudioServices } from "../shell/studio-services";
import { safeWindow } from "../shell/window-controls";
import { VaultStore } from "../vault/vault-store";
import { ConsentCoordinatorStore } from "./consent-coordinator";
import { loadDocumentModel } from "./document-workspace";
import { createEditingServices } from "./editing-services";
import { recoveryPanelTexts } from "./messages";
import { runRecoveryCheck } from "./recovery-check";
import { TestVault } from "./test-vault";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// The bytes an interrupted save kept from before it (CRLF line ends, no final line break), and
// the file as another program left it.
const previous = "---\r\ntavo_id: doc_1\r\n---\r\n\r\nkept line\r\nmy line\r\nlast";
const onDisk = "---\ntavo_id: doc_1\n---\n\nkept line\ntheir line\nlast";

function studio(previousStates: Record<string, string | null>) {
  const vault = new TestVault();
  const asked: unknown[] = [];
  vault.transport
    .on("vault_open", (args) => ({
      descriptor: { vaultId: vault.vaultId, root: args["root"], name: "Notes" },
      origin: "opened",
    }))
    .on("vault_scan", () => ({ vaultId: vault.vaultId, entries: [], truncated: false }))
    .on("vault_close", () => null)
    .on("platform_info", () => ({ appName: "TAVO", appVersion: "0.1.0" }))
    .on("vault_read_previous_state", (args) => {
      asked.push(args);
      const id = String(args["operationId"]);
      if (!(id in previousStates)) throw { code: "not_found", detail: "No such save." };
      return previousStates[id];
    });
  vault.files.set("notes/plan.md", onDisk);
  vault.files.set("notes/other.md", "unchanged");
  vault.findings = [
    { relativePath: "notes/plan.md", outcome: "diverged-requires-choice", operationId: "op-5-1" },
    { relativePath: "notes/other.md", outcome: "never-replaced", operationId: "op-6-1" },
  ];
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
  return { vault, store, services, editing, asked };
}

let container: HTMLElement;
let root: Root;
const tick = (ms: number) => act(() => new Promise((resolve) => setTimeout(resolve, ms)));
const settle = async () => {
  await tick(0);
  for (
    let waited = 0;
    container.querySelector(".deferred-part") !== null && waited < 5000;
    waited += 10
  )
    await tick(10);
};
const buttons = (scope: Element | null) =>
  [...(scope?.querySelectorAll("button") ?? [])].map((b) => b.textContent);
const click = (scope: Element | null, label: string) =>
  act(() =>
    [...(scope?.querySelectorAll("button") ?? [])].find((b) => b.textContent === label)!.click(),
  );
const row = (path: string) =>
  container.querySelector(`#recovery-panel [data-finding-path="${path}"]`);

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

async function opened(previousStates: Record<string, string | null>) {
  const s = studio(previousStates);
  act(() => root.render(<App services={s.services} />));
  await act(() => s.store.openRoot("/home/ada/Notes"));
  await settle();
  return s;
}

describe("Compare on an interrupted save that diverged", () => {
  it("is offered only where the save and the file both still have a version", async () => {
    await opened({ "op-5-1": previous });
    expect(buttons(row("notes/plan.md"))).toEqual([reviewTexts.compare]);
    expect(buttons(row("notes/other.md"))).toEqual([]);
  });

  it("reviews the kept bytes against the file and restores the merge with their line ends", async () => {
    const s = await opened({ "op-5-1": previous });
    click(row("notes/plan.md"), reviewTexts.compare);
    await settle();
    expect(s.asked).toEqual([{ vaultId: "v1", operationId: "op-5-1" }]);
    const review = s.editing.surface.reviews.get("v1:notes/plan.md");
    expect(review?.source.mine).toBe(previous);
    expect(review?.getSnapshot().chunks).toHaveLength(1);

    act(() => review!.choose(0, "theirs"));
    await act(() => review!.finish());
    await settle();
    const model = s.editing.surface.documents.activeModel();
    expect(model?.locator).toBe("v1:notes/plan.md");
    expect(model?.currentText()).toBe(
      "---\r\ntavo_id: doc_1\r\n---\r\n\r\nkept line\r\ntheir line\r\nlast",
    );
    expect(row("notes/plan.md")).toBeNull();
    expect(row("notes/other.md")).not.toBeNull();
    // Nothing was written: the file and the save's record are as they were.
    expect(s.vault.files.get("notes/plan.md")).toBe(onDisk);
  });

  it.each([
    ["the save kept no previous bytes", { "op-5-1": null }],
    ["the previous bytes could not be read", {}],
  ])("says so and opens nothing when %s", async (_case, states) => {
    const s = await opened(states);
    click(row("notes/plan.md"), reviewTexts.compare);
    await settle();
    expect(row("notes/plan.md")?.querySelector('[role="alert"]')?.textContent).toBe(
      recoveryPanelTexts.previousUnreadable,
    );
    expect(s.editing.surface.reviews.get("v1:notes/plan.md")).toBeUndefined();
    expect(s.editing.surface.documents.activeModel()).toBeUndefined();
  });
});
