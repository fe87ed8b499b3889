import { describe, expect, it } from "vitest";
import type { Recency } from "../vault/known-vaults";
import type { VaultSnapshot } from "../vault/vault-state";
import { homeState, nothingToResume, tileAvailable, type HomeState } from "./home";
import { scanOf, testVaultId } from "./test-scans";

const descriptor = { vaultId: testVaultId, root: "/home/ada/Writing", name: "Writing" };
const openVault: VaultSnapshot["vault"] = {
  phase: "open",
  descriptor,
  origin: "opened",
  recovery: { status: "checked", report: [] },
  retrying: false,
};
const recent = (...paths: string[]) =>
  paths.map((path, i) => ({ path, title: path.replace(/\.md$/, ""), openedAt: 100 - i }));

function state(paths: string[], recency: Recency, contents?: VaultSnapshot["contents"]): HomeState {
  return homeState({
    vault: openVault,
    contents: contents ?? { status: "ready", scan: scanOf(paths) },
    recency,
  });
}

describe("Home's continue-writing", () => {
  it("skips a recent document that went to the Trash and resumes the next one", () => {
    const home = state(["Book/", "Book/two.md"], { v1: recent("Book/one.md", "Book/two.md") });
    expect(home.status === "ready" && home.resume?.entry.path).toBe("Book/two.md");
  });

  it("offers only documents and boards that still exist, and names their folders", () => {
    const home = state(
      ["Book/", "Essays/", "Book/one.md", "Book/plan.canvas", "Essays/a.md", "photo.png", "top.md"],
      {
        v1: recent(
          "Book/one.md",
          "photo.png",
          "gone.md",
          "top.md",
          "Book/plan.canvas",
          "Essays/a.md",
        ),
      },
    );
    if (home.status !== "ready") throw new Error(home.status);
    expect(home.resume?.title).toBe("Book/one");
    expect(home.recent.map((r) => [r.entry.path, r.place])).toEqual([
      ["top.md", "Vault root"],
      ["Book/plan.canvas", "Book"],
      ["Essays/a.md", "Essays"],
    ]);
    expect(home.projects).toEqual([
      { folder: "Book", name: "Book" },
      { folder: "Essays", name: "Essays" },
    ]);
  });

  it("names a nested project by its last segment", () => {
    const home = state(["A/", "A/B/", "A/B/c.md"], { v1: recent("A/B/c.md") });
    expect(home.status === "ready" && home.projects).toEqual([{ folder: "A/B", name: "B" }]);
  });

  it("has nothing to resume in a Vault without recent documents, or another Vault's", () => {
    const home = state(["a.md"], { other: recent("a.md") });
    expect(home).toMatchObject({ status: "ready", resume: null, recent: [], projects: [] });
    expect(nothingToResume(home)).toBe("Open a document and it will be waiting here next time.");
  });

  it.each<[string, HomeState, string]>([
    [
      "no Vault",
      homeState({ vault: { phase: "closed" }, contents: { status: "idle" }, recency: {} }),
      "Open a Vault to see your most recent work here, ready to continue.",
    ],
    ["reading", state([], {}, { status: "loading" }), "Reading your Vault…"],
    [
      "unreadable",
      state([], {}, { status: "failed", message: "This Vault could not be read." }),
      "This Vault could not be read.",
    ],
  ])("says why there is nothing to resume: %s", (_, home, text) => {
    expect(nothingToResume(home)).toBe(text);
  });
});

describe("quick access", () => {
  it.each([
    ["new-document", false, false],
    ["new-canvas", false, false],
    ["library", false, true],
    ["new-document", true, true],
  ] as const)("%s, inside the desktop program: %s, can act: %s", (tile, desktop, acts) => {
    expect(tileAvailable(tile, desktop)).toBe(acts);
  });
});
