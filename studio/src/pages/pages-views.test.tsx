// @vitest-environment happy-dom
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { AppearanceStore } from "../shell/appearance-store";
import { createImmediateConsent } from "../shell/consent";
import { signedOut, UpdateService } from "../shell/native-services";
import { MemoryStorage, Preferences } from "../shell/preferences";
import { StudioProviders } from "../shell/providers";
import { activeTab, allTabs, currentEntry } from "../shell/shell-state";
import { ShellStore } from "../shell/shell-store";
import { StudioFold } from "../shell/studio-fold";
import { WispHandover, type StudioServices } from "../shell/studio-services";
import { safeWindow } from "../shell/window-controls";
import { VaultAdapter } from "../vault/adapter";
import { TestTransport } from "../vault/test-transport";
import { VaultStore } from "../vault/vault-store";
import type { LibraryEntry } from "../vault/wire";
import { ExplorerPanel } from "./explorer/explorer-panel";
import { HistoryPage } from "./history-page";
import { HomePage } from "./home-page";
import { LibraryPage } from "./library-page";
import { ResourceTab } from "./resource-tab";
import { bigFolder, scanEntry } from "./test-scans";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const vaultId = "id-Writing";

/** A Vault in memory: its entries answer the scan, and the entry commands change them. */
function studio(written: string[], sections: Record<string, unknown> = {}) {
  let entries: LibraryEntry[] = written.map((item) => scanEntry(item));
  const transport = new TestTransport()
    .on("vault_open", () => ({
      descriptor: { vaultId, root: "/home/ada/Writing", name: "Writing" },
      origin: "opened",
    }))
    .on("vault_recover", () => ({ findings: [] }))
    .on("vault_scan", () => ({ vaultId, entries, truncated: false }))
    .on("vault_create_document", (args) => {
      const path = String(args["path"]);
      if (entries.some((e) => e.path === path)) throw { code: "already_exists" };
      const created = scanEntry(path);
      entries = [...entries, created];
      return created;
    })
    .on("vault_rename_entry", (args) => {
      const path = String(args["path"]);
      const folder = path.includes("/") ? path.slice(0, path.lastIndexOf("/") + 1) : "";
      const renamed = scanEntry(`${folder}${String(args["newName"])}`);
      entries = entries.map((e) => (e.path === path ? renamed : e));
      return renamed;
    })
    .on("vault_trash_entry", (args) => {
      entries = entries.filter((e) => e.path !== args["path"]);
      return null;
    });
  const preferences = new Preferences(new MemoryStorage());
  for (const [name, value] of Object.entries(sections)) preferences.writeSection(name, value);
  const adapter = new VaultAdapter(transport);
  const shell = new ShellStore({ preferences, consent: createImmediateConsent() });
  const vault = new VaultStore({ adapter, preferences, recoveryCheck: async () => [] });
  vault.setWorkspace(shell);
  const call = (command: string, args: Record<string, unknown> = {}) => adapter.call(command, args);
  const system = {
    get: () => ({ prefersDark: false, prefersReducedMotion: false }),
    subscribe: () => () => {},
  };
  const services: StudioServices = {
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
      setStudioOpen: () => {},
      closeSettings: () => {},
      sleep: async () => {},
    }),
    call,
  };
  return {
    services,
    vault,
    shell,
    transport,
    setEntries: (written: string[]) => (entries = written.map((item) => scanEntry(item))),
  };
}

const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));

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

async function show(context: ReturnType<typeof studio>, page: ReactNode, open = true) {
  act(() => root.render(<StudioProviders services={context.services}>{page}</StudioProviders>));
  if (open) {
    await act(() => context.vault.openRoot("/home/ada/Writing"));
    await settle();
  }
}

const byText = (text: string, selector = "button") =>
  [...container.querySelectorAll<HTMLElement>(selector)].find((b) => b.textContent === text);
const byLabel = (label: string) => container.querySelector<HTMLElement>(`[aria-label="${label}"]`);
const click = (element: HTMLElement | null | undefined) => {
  if (element == null) throw new Error("nothing to click");
  act(() => element.click());
};
const items = () => container.querySelectorAll(".library-page .library-item").length;
const commands = (context: ReturnType<typeof studio>, name: string) =>
  context.transport.calls.filter((c) => c.command === name).map((c) => c.args);

describe("the Library page", () => {
  it("shows a long folder 500 at a time", async () => {
    const context = studio(bigFolder("", 0, 600));
    await show(context, <LibraryPage />);
    const more = () => container.querySelector<HTMLElement>(".library-more");
    expect([items(), more()?.textContent]).toEqual([500, "Show 100 more"]);
    expect(container.querySelector(".library-paging")?.textContent).toBe(
      "Showing the first 500 of 600 entries here.",
    );
    click(more());
    expect([items(), more()]).toEqual([600, null]);
    expect(container.querySelector(".library-footer")?.textContent).toBe("600 files");
  }, 30_000); // drawing 600 cards in the test DOM is slow on a busy machine

  it("enters a folder, and falls back to the root when the folder leaves the Vault", async () => {
    const context = studio(["Notes/", "Notes/a.md", "top.md"]);
    await show(context, <LibraryPage />);
    click(container.querySelector<HTMLElement>('[data-path="Notes"] .library-card__open'));
    expect(container.querySelector(".library-page")?.getAttribute("data-folder")).toBe("Notes");
    expect(
      [...container.querySelectorAll('nav[aria-label="Folder path"] button')].map(
        (b) => b.textContent,
      ),
    ).toEqual(["Writing", "Notes"]);
    context.setEntries(["top.md"]);
    await act(() => context.vault.scan());
    expect(container.querySelector(".library-page")?.getAttribute("data-folder")).toBe("");
    expect(byText("This Vault has no folders.", "p")).toBeDefined();
  });

  it("creates an untitled document in the current folder and opens it", async () => {
    const context = studio(["Notes/", "Notes/Untitled.md"]);
    await show(context, <LibraryPage />);
    act(() => context.vault.selectFolder("Notes"));
    await act(async () => byText("New document")!.click());
    await settle();
    expect(commands(context, "vault_create_document").map((a) => a["path"])).toEqual([
      "Notes/Untitled.md",
      "Notes/Untitled 2.md",
    ]);
    expect(currentEntry(activeTab(context.shell.state)!).locator).toBe(
      `${vaultId}:Notes/Untitled 2.md`,
    );
    expect(context.vault.getSnapshot().renameTarget).toBe("Notes/Untitled 2.md");
  });

  it("asks before the Trash and does nothing on Keep", async () => {
    const context = studio(["Notes/", "a.md"]);
    await show(context, <LibraryPage />);
    click(byLabel("Move Notes to the Trash"));
    expect(container.querySelector('[role="alertdialog"] h2')?.textContent).toBe(
      "Move Notes and everything in it to the Trash?",
    );
    click(byText("Keep"));
    expect(container.querySelector('[role="alertdialog"]')).toBeNull();
    click(byLabel("Move a.md to the Trash"));
    expect(container.querySelector('[role="alertdialog"] h2')?.textContent).toBe(
      "Move a.md to the Trash?",
    );
    await act(async () =>
      container.querySelector<HTMLElement>('[role="alertdialog"] [data-danger]')!.click(),
    );
    await settle();
    expect(commands(context, "vault_trash_entry")).toEqual([{ vaultId, path: "a.md" }]);
    expect(container.querySelector('[data-path="a.md"]')).toBeNull();
  });

  it("says what to do before a Vault is open, with search and filters not offered", async () => {
    const context = studio([]);
    await show(context, <LibraryPage />, false);
    expect(container.querySelector(".page__intro")?.textContent).toBe(
      "Browse your Vault, explore folders and find your files.",
    );
    expect(
      [...container.querySelectorAll(".library-section__empty")].map((p) => p.textContent),
    ).toEqual([
      "Your folders appear here once a Vault is open.",
      "Your files appear here once a Vault is open.",
    ]);
    const search = container.querySelector<HTMLInputElement>(".library-search");
    expect([search?.disabled, search?.title]).toEqual([true, "Not in this beta"]);
    expect(byText("Sort by")?.hasAttribute("disabled")).toBe(true);
    expect(byText("New document")?.hasAttribute("disabled")).toBe(true);
  });
});

describe("the explorer", () => {
  it("renames a new document in place and keeps its extension", async () => {
    const context = studio(["Notes/"]);
    await show(context, <ExplorerPanel />);
    await act(async () => context.vault.createUntitled("document", "Notes"));
    await settle();
    const input = byLabel("Document title") as HTMLInputElement;
    expect(input.value).toBe("Untitled");
    input.value = "Chapter one";
    await act(async () => {
      input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    });
    await settle();
    expect(commands(context, "vault_rename_entry")).toEqual([
      { vaultId, path: "Notes/Untitled.md", newName: "Chapter one.md" },
    ]);
    expect(byLabel("Document title")).toBeNull();
    expect(container.querySelector('[data-path="Notes/Chapter one.md"]')).not.toBeNull();
  });

  it("leaves the name alone on Escape", async () => {
    const context = studio(["a.md"]);
    await show(context, <ExplorerPanel />);
    act(() => context.vault.startRename("a.md"));
    const input = byLabel("Document title") as HTMLInputElement;
    input.value = "b";
    act(() => {
      input.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    expect(byLabel("Document title")).toBeNull();
    expect(commands(context, "vault_rename_entry")).toEqual([]);
  });

  it("folds a folder and opens a file in its own tab", async () => {
    const context = studio(["Notes/", "top.png", "Notes/a.md"]);
    await show(context, <ExplorerPanel />);
    const rows = () =>
      [...container.querySelectorAll('[role="treeitem"]')].map((r) => r.getAttribute("data-path"));
    expect(rows()).toEqual(["Notes", "Notes/a.md", "top.png"]);
    click(container.querySelector<HTMLElement>('[data-path="Notes"] .explorer-row__name'));
    expect(rows()).toEqual(["Notes", "top.png"]);
    expect(context.vault.getSnapshot().selectedFolder).toBe("Notes");
    click(container.querySelector<HTMLElement>('[data-path="top.png"] .explorer-row__name'));
    expect(allTabs(context.shell.state).map((t) => currentEntry(t).kind)).toEqual([
      "daridoz",
      "resource",
    ]);
    expect(byLabel("Create in Notes")).not.toBeNull();
  });

  it("lets the keyboard work the create menu however it was opened", async () => {
    const context = studio(["Notes/"]);
    await show(context, <ExplorerPanel />);
    const button = byLabel("Create in Writing") as HTMLElement;
    const key = (name: string) =>
      act(() => {
        (document.activeElement ?? document.body).dispatchEvent(
          new KeyboardEvent("keydown", { key: name, bubbles: true }),
        );
      });
    click(button);
    const items = [...container.querySelectorAll<HTMLElement>('[role="menuitem"]')];
    expect(items.length).toBe(3);
    expect(document.activeElement).toBe(items[0]);
    key("ArrowUp");
    expect(document.activeElement).toBe(items[2]);
    key("ArrowDown");
    expect(document.activeElement).toBe(items[0]);
    key("Escape");
    expect(container.querySelector('[role="menu"]')).toBeNull();
    expect(document.activeElement).toBe(button);
  });

  it("tells the opening steps and an empty Vault", async () => {
    const context = studio([]);
    await show(context, <ExplorerPanel />, false);
    expect(container.querySelector(".explorer__message")?.textContent).toBe(
      "Your projects and documents appear here once a Vault is open.",
    );
    await act(() => context.vault.openRoot("/home/ada/Writing"));
    await settle();
    expect(container.querySelector(".explorer__message")?.textContent).toBe("This Vault is empty.");
  });
});

describe("Home", () => {
  it("continues with the first recent document still in the Vault", async () => {
    const context = studio(["Book/", "Book/two.md"], {
      recency: {
        version: 1,
        vaults: {
          [vaultId]: [
            { path: "Book/one.md", title: "one", openedAt: 2 },
            { path: "Book/two.md", title: "two", openedAt: 1 },
          ],
        },
      },
    });
    await show(context, <HomePage />);
    expect(container.querySelector(".home-resume__title")?.textContent).toBe("two");
    click(byText("Resume session"));
    expect(currentEntry(activeTab(context.shell.state)!)).toMatchObject({
      kind: "editor",
      locator: `${vaultId}:Book/two.md`,
    });
  });
});

describe("History", () => {
  it("groups today's changes under Today and narrows them by scope", async () => {
    const context = studio([]);
    context.transport.on("vault_scan", () => ({
      vaultId,
      entries: [scanEntry("Notes/", Date.now()), scanEntry("Notes/a.md", Date.now())],
      truncated: false,
    }));
    await show(context, <HistoryPage />);
    const day = container.querySelector(".history-day");
    expect(day?.querySelector("h2")?.textContent).toBe("Today");
    expect(
      [...container.querySelectorAll(".history-row__title")].map((t) => t.textContent),
    ).toEqual(["a.md"]);
    expect(container.querySelector(".history-row__detail")?.textContent).toBe("In Notes");
    click(container.querySelector<HTMLElement>('[data-value="canvas"]'));
    expect(container.querySelector(".history-empty")?.textContent).toBe(
      "Nothing in this range. Try 7 or 30 days.",
    );
    expect(container.querySelector(".history-note")?.textContent).toBe(
      "Versions, restores and comments join this feed when History arrives.",
    );
  });
});

describe("the file tab", () => {
  it("says so when no app could open the file", async () => {
    const context = studio(["photo.png"]);
    context.transport.on("vault_open_resource", () => {
      throw { code: "unknown_io", detail: "No app could open this file." };
    });
    const entry = { kind: "resource", title: "photo.png", locator: `${vaultId}:photo.png` };
    await show(context, <ResourceTab entry={entry} />);
    await act(async () => byText("Open in default app")!.click());
    expect(container.querySelector('[role="alert"]')?.textContent).toBe(
      "No app could open this file. Choose a compatible app on your computer.",
    );
    expect(commands(context, "vault_open_resource")).toEqual([{ vaultId, path: "photo.png" }]);
  });
});
