// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { VaultAdapter } from "../vault/adapter";
import { TestTransport } from "../vault/test-transport";
import { VaultStore } from "../vault/vault-store";
import { App } from "./app";
import { AppearanceStore } from "../shell/appearance-store";
import { createImmediateConsent } from "../shell/consent";
import { CrashScreen, DrawingFailureBoundary } from "./crash-screen";
import { signedOut, UpdateService } from "../shell/native-services";
import { MemoryStorage, Preferences, preferencesKey } from "../shell/preferences";
import { ShellStore } from "../shell/shell-store";
import { StudioFold } from "../shell/studio-fold";
import { WispHandover, type StudioServices } from "../shell/studio-services";
import { safeWindow } from "../shell/window-controls";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function services(storage = new MemoryStorage()): StudioServices {
  const preferences = new Preferences(storage);
  const transport = new TestTransport().on("platform_info", () => ({
    appName: "TAVO",
    appVersion: "0.1.0",
    os: "linux",
    arch: "x86_64",
  }));
  const adapter = new VaultAdapter(transport);
  const system = {
    get: () => ({ prefersDark: false, prefersReducedMotion: false }),
    subscribe: () => () => {},
  };
  const shell = new ShellStore({ preferences, consent: createImmediateConsent() });
  const call = (command: string, args: Record<string, unknown> = {}) => adapter.call(command, args);
  const vault = new VaultStore({ adapter, preferences });
  vault.setWorkspace(shell);
  return {
    appearance: new AppearanceStore(preferences, system, document.documentElement),
    vault,
    account: signedOut,
    updates: new UpdateService(call),
    shell,
    handover: new WispHandover(),
    editing: { consent: createImmediateConsent(), flushAll: async () => true },
    window: safeWindow(null),
    fold: new StudioFold({
      controls: null,
      setStudioOpen: (open) => shell.setStudioOpen(open),
      closeSettings: () => shell.closeSettings(),
      sleep: async () => {},
    }),
    call,
  };
}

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

const button = (label: string) =>
  container.querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`);
const key = (target: Element, name: string) =>
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true }));
  });

describe("the Studio window", () => {
  it("draws the rail, both panels, the tab strip and the footer with their labels", () => {
    act(() => root.render(<App services={services()} />));
    expect(container.querySelector('nav[aria-label="Primary navigation"]')).not.toBeNull();
    expect(container.querySelector('aside[aria-label="Workspace navigation"]')).not.toBeNull();
    expect(container.querySelector('aside[aria-label="Contextual panel"]')).not.toBeNull();
    expect(container.querySelector('[aria-label="Document status"]')).not.toBeNull();
    const rail = [...container.querySelectorAll(".rail__destinations button")].map((b) =>
      b.getAttribute("aria-label"),
    );
    expect(rail).toEqual(["Home", "Editor", "Canvas", "Wisp", "Quarry", "Library", "History"]);
    expect(button("Library")?.title).toBe("Library — Ctrl click for a new tab");
    expect(
      container.querySelector('#tab-strip [role="tab"][aria-selected="true"]')?.textContent,
    ).toBe("Daridoz");
  });

  it("moves between rail buttons with the arrow keys, Home and End", () => {
    act(() => root.render(<App services={services()} />));
    const home = button("Home")!;
    home.focus();
    key(home, "ArrowDown");
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Editor");
    key(document.activeElement!, "End");
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Settings");
    key(document.activeElement!, "Home");
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Fold Studio");
  });

  it("opens a destination in a new tab with Ctrl held", () => {
    const s = services();
    act(() => root.render(<App services={s} />));
    act(() =>
      button("Wisp")!.dispatchEvent(new MouseEvent("click", { bubbles: true, ctrlKey: true })),
    );
    expect(s.shell.state.panes[0]?.tabs).toHaveLength(2);
    act(() => button("Library")!.click());
    expect(s.shell.state.panes[0]?.tabs).toHaveLength(2);
    expect(s.shell.state.activeDestination).toBe("library");
  });

  it("opens Settings with its eight sections and closes it on Escape", () => {
    act(() => root.render(<App services={services()} />));
    act(() => button("Settings")!.click());
    const dialog = container.querySelector('[role="dialog"][aria-modal="true"]')!;
    expect(dialog).not.toBeNull();
    const sections = [...dialog.querySelectorAll('[role="tab"]')];
    expect(sections.map((s) => s.querySelector("span")?.textContent)).toEqual([
      "Beta",
      "Updates",
      "Appearance",
      "Editor",
      "Library",
      "Wisp",
      "Sync",
      "Account",
    ]);
    expect(
      sections
        .filter((s) => (s as HTMLButtonElement).disabled)
        .map((s) => s.querySelector("span")?.textContent),
    ).toEqual(["Library"]);
    key(dialog.querySelector('[aria-selected="true"]')!, "Escape");
    expect(container.querySelector('[role="dialog"][aria-modal="true"]')).toBeNull();
  });

  it("switches the theme from the appearance popup and stores it", () => {
    const storage = new MemoryStorage();
    act(() => root.render(<App services={services(storage)} />));
    act(() => button("Appearance")!.click());
    act(() => container.querySelector<HTMLButtonElement>('[data-preset="beige"]')!.click());
    expect(document.documentElement.getAttribute("data-theme")).toBe("beige");
    expect(JSON.parse(storage.getItem(preferencesKey) ?? "{}").experience.appearanceMode).toBe(
      "beige",
    );
    expect(container.querySelector(".appearance-popup__status")?.textContent).toBe(
      "Beige preset — move to leave it",
    );
  });

  it("leaves Total Focus on Escape and hides the panels while in it", () => {
    const s = services();
    act(() => root.render(<App services={s} />));
    act(() => s.shell.toggleTotalFocus());
    expect(container.querySelector('aside[aria-label="Workspace navigation"]')).toBeNull();
    expect(container.querySelector('aside[aria-label="Contextual panel"]')).toBeNull();
    key(document.body, "Escape");
    expect(s.shell.state.focusMode).toBe("normal");
  });
});

describe("a drawing failure", () => {
  function Broken(): never {
    throw new Error("cannot draw");
  }

  it("replaces the window with the screen that says what is safe", () => {
    const original = console.error;
    console.error = () => {};
    try {
      act(() =>
        root.render(
          <DrawingFailureBoundary onReload={() => {}} onQuit={() => {}}>
            <Broken />
          </DrawingFailureBoundary>,
        ),
      );
    } finally {
      console.error = original;
    }
    const text = container.textContent ?? "";
    expect(text).toContain("TAVO stopped drawing.");
    expect(text).toContain(
      "Reload first — TAVO looks for interrupted work when it reopens your Vault.",
    );
    expect(text).toContain("TAVO 0.1.0 — quote this version if you report it.");
  });

  it("offers reload and quit", () => {
    const pressed: string[] = [];
    act(() =>
      root.render(
        <CrashScreen onReload={() => pressed.push("reload")} onQuit={() => pressed.push("quit")} />,
      ),
    );
    const buttons = [...container.querySelectorAll("button")];
    expect(buttons.map((b) => b.textContent)).toEqual(["Reload TAVO", "Quit"]);
    act(() => buttons.forEach((b) => b.click()));
    expect(pressed).toEqual(["reload", "quit"]);
  });
});
