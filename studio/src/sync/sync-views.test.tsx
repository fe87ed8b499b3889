// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createImmediateConsent } from "../shell/consent";
import { MemoryStorage, Preferences } from "../shell/preferences";
import { StudioProviders } from "../shell/providers";
import { ShellStore } from "../shell/shell-store";
import type { StudioServices } from "../shell/studio-services";
import { TestTransport } from "../vault/test-transport";
import { SyncAttentionPanel } from "./attention-panel";
import { attentionTexts, syncStatusTexts } from "./messages";
import { syncProgressEvent } from "./sync-client";
import { SyncFooter } from "./sync-footer";
import { createSyncServices } from "./sync-services";
import { settle, TestVault, wireStatus } from "./test-sync";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLElement;
let root: Root;

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

const items = [
  { id: "d", kind: "deletions", count: 3, message: "The server no longer lists 3 files." },
  { id: "f", kind: "failure", code: "offline", message: "The server cannot be reached." },
];

async function draw(transport: TestTransport) {
  const shell = new ShellStore({
    preferences: new Preferences(new MemoryStorage()),
    consent: createImmediateConsent(),
  });
  const sync = createSyncServices({
    transport,
    vault: new TestVault("v1"),
    trash: async () => true,
  });
  const services = { shell, sync } as unknown as StudioServices;
  await act(async () => {
    root.render(
      <StudioProviders services={services}>
        <SyncFooter />
        <SyncAttentionPanel />
      </StudioProviders>,
    );
    await settle();
  });
  return { shell, sync };
}

const button = (text: string) =>
  [...container.querySelectorAll("button")].find((b) => b.textContent === text);

function key(target: Element, name: string) {
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true }));
  });
}

describe("the footer and the attention list", () => {
  it("opens the list from the footer and acts on each item", async () => {
    const transport = new TestTransport()
      .on("sync_status", () => wireStatus("v1", { phase: "attention", attention: items }))
      .on("sync_resolve_deletions", () => wireStatus("v1", { attention: [items[1]] }))
      .on("sync_now", () => wireStatus("v1", { phase: "syncing" }));
    const { shell } = await draw(transport);
    const status = container.querySelector<HTMLButtonElement>("#sync-status")!;
    expect(status.textContent).toBe(syncStatusTexts.attention(2));
    act(() => status.click());
    expect(shell.state.rightPanel).toMatchObject({ open: true, feature: "sync" });
    expect(
      [...container.querySelectorAll(".sync-item")].map((i) => i.getAttribute("data-kind")),
    ).toEqual(["deletions", "failure"]);
    await act(async () => button(attentionTexts.restore)!.click());
    expect(transport.calls.at(-1)).toEqual({
      command: "sync_resolve_deletions",
      args: { vaultId: "v1", choice: "restore" },
    });
    expect(container.querySelector("#sync-status")?.textContent).toBe(syncStatusTexts.attention(1));
    await act(async () => button(attentionTexts.tryAgain)!.click());
    expect(transport.calls.at(-1)?.command).toBe("sync_now");
    expect(container.querySelector(".sync-item")).toBeNull();
    expect(container.querySelector("#sync-status")?.textContent).toBe(syncStatusTexts.syncing);
  });

  it("offers its menu to the keyboard and follows the engine's progress", async () => {
    const transport = new TestTransport()
      .on("sync_status", () => wireStatus("v1", { lastSyncedAt: Date.now() }))
      .on("sync_pause", () => wireStatus("v1", { phase: "paused", paused: true }));
    await draw(transport);
    const trigger = container.querySelector<HTMLButtonElement>(".sync-footer__menu-button")!;
    act(() => trigger.click());
    const menu = container.querySelector('[role="menu"]')!;
    expect(document.activeElement?.getAttribute("data-sync-action")).toBe("now");
    key(menu, "ArrowDown");
    expect(document.activeElement?.getAttribute("data-sync-action")).toBe("pause");
    key(menu, "Escape");
    expect(container.querySelector('[role="menu"]')).toBeNull();
    expect(document.activeElement).toBe(trigger);
    act(() => trigger.click());
    await act(async () => button("Pause")!.click());
    expect(container.querySelector("#sync-status")?.textContent).toBe(syncStatusTexts.paused);
    act(() => trigger.click());
    expect(button("Resume")).toBeDefined();
    act(() =>
      transport.emit(
        syncProgressEvent,
        wireStatus("v1", { phase: "syncing", progress: { done: 12, total: 340 } }),
      ),
    );
    expect(container.querySelector("#sync-status")?.textContent).toBe("Syncing 12 of 340…");
    expect(container.querySelector("progress")?.getAttribute("value")).toBe(String(12 / 340));
  });
});
