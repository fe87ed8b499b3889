// Home's view of the open Vault: the recent document to continue with, the other recent ones,
// and the folders they live in. Only what the scan still holds is offered, so a document moved
// to the Trash since it was last opened is passed over.

import type { RecentDocument } from "../vault/known-vaults";
import type { VaultSnapshot } from "../vault/vault-state";
import { folderName, type LibraryEntry } from "./library-entries";
import { homeTexts, readingYourVault } from "./messages";
import { scanView } from "./scan-view";

export interface RecentItem {
  readonly entry: LibraryEntry;
  readonly title: string;
  /** The folder's path, or "Vault root". */
  readonly place: string;
  readonly openedAt: number;
}

export interface RecentProject {
  readonly folder: string;
  readonly name: string;
}

export type HomeState =
  | { readonly status: "no-vault" }
  | { readonly status: "loading"; readonly vaultName: string }
  | { readonly status: "failed"; readonly vaultName: string; readonly message: string }
  | {
      readonly status: "ready";
      readonly vaultName: string;
      readonly resume: RecentItem | null;
      readonly recent: readonly RecentItem[];
      readonly projects: readonly RecentProject[];
    };

/** Documents and boards are what the writer continues; other files are only looked at. */
function continuable(entry: LibraryEntry | undefined): entry is LibraryEntry {
  return (
    entry !== undefined && entry.openable && (entry.kind === "markdown" || entry.kind === "canvas")
  );
}

export function homeState(
  snapshot: Pick<VaultSnapshot, "vault" | "contents" | "recency">,
): HomeState {
  const view = scanView(snapshot);
  if (view.status !== "ready") return view;
  const recents: readonly RecentDocument[] = snapshot.recency[view.index.vaultId] ?? [];
  const items: RecentItem[] = [];
  for (const recent of recents) {
    const entry = view.index.byPath.get(recent.path);
    if (!continuable(entry)) continue;
    items.push({
      entry,
      title: recent.title,
      place: entry.folder === "" ? homeTexts.vaultRoot : entry.folder,
      openedAt: recent.openedAt,
    });
  }
  const projects: RecentProject[] = [];
  const seen = new Set<string>();
  for (const { entry } of items) {
    if (entry.folder === "" || seen.has(entry.folder)) continue;
    seen.add(entry.folder);
    projects.push({ folder: entry.folder, name: folderName(entry.folder, view.vaultName) });
  }
  return {
    status: "ready",
    vaultName: view.vaultName,
    resume: items[0] ?? null,
    recent: items.slice(1),
    projects,
  };
}

/** The sentence under "Nothing to resume yet". */
export function nothingToResume(state: HomeState): string {
  switch (state.status) {
    case "no-vault":
      return homeTexts.nothingNoVault;
    case "loading":
      return readingYourVault;
    case "failed":
      return state.message;
    case "ready":
      return homeTexts.nothingReady;
  }
}

export const quickTiles = ["new-document", "new-canvas", "wisp", "history", "library"] as const;
export type QuickTile = (typeof quickTiles)[number];

/**
 * Whether a tile can act here. New documents and boards need the desktop program, which stores
 * them; a plain browser (while developing the Studio) could only hold them until the page closes.
 */
export function tileAvailable(tile: QuickTile, desktop: boolean): boolean {
  return desktop || (tile !== "new-document" && tile !== "new-canvas");
}
