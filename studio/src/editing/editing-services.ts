// The editing sessions of the window, put together once at start-up: the session registry over
// the Vault client, the documents of the tabs, the recovery panel, and the consent step the
// shell runs every closing action through.

import { BoardWorkspace } from "../canvas/board/board-workspace";
import type { ConsentCoordinator } from "../shell/consent";
import {
  conflictReview,
  interruptedSaveReview,
  recoveryReview,
  type ReviewFiles,
} from "../review/review-sources";
import { ReviewStore } from "../review/review-store";
import type { ShellStore } from "../shell/shell-store";
import type { VaultAdapter } from "../vault/adapter";
import type { VaultChangeEvents } from "../vault/change-events";
import { parseLocator } from "../vault/locator";
import type { VaultStore } from "../vault/vault-store";
import type { ConsentCoordinatorStore } from "./consent-coordinator";
import type { DocumentModel } from "./document-model";
import { DocumentWorkspace } from "./document-workspace";
import { DraftStore } from "./draft-store";
import { DocumentPersistence } from "./persistence";
import { RecoveryPanel } from "./recovery-panel";
import { SessionRegistry } from "./session-registry";

export interface EditingSurface {
  readonly registry: SessionRegistry;
  readonly documents: DocumentWorkspace;
  readonly boards: BoardWorkspace;
  readonly recovery: RecoveryPanel;
  readonly consent: ConsentCoordinatorStore;
  /** Side-by-side reviews of the writer's version and the file on disk, by locator. */
  readonly reviews: ReviewStore;
  /** "Compare" in a conflict: a review of the live text against the file on disk. */
  compare(model: DocumentModel): void;
}

/**
 * The editing sessions of the window: the consent step every closing action passes, and a flush
 * of every open document. A frame without editors (some tests) has no surface to draw.
 */
export interface EditingSessions {
  readonly consent: ConsentCoordinator;
  flushAll(): Promise<boolean>;
  readonly surface?: EditingSurface;
}

export interface EditingServicesOptions {
  readonly adapter: VaultAdapter;
  readonly changes: VaultChangeEvents;
  readonly vault: VaultStore;
  readonly shell: ShellStore;
  readonly consent: ConsentCoordinatorStore;
  /** The window whose focus and page-hide events the sessions follow. */
  readonly windowEvents?: Pick<Window, "addEventListener" | "removeEventListener">;
}

export function createEditingServices(
  options: EditingServicesOptions,
): EditingSessions & { readonly surface: EditingSurface } {
  const { adapter, changes, vault, shell, consent } = options;
  const openVaultId = () => {
    const phase = vault.getSnapshot().vault;
    return phase.phase === "open" ? phase.descriptor.vaultId : null;
  };
  const registry = new SessionRegistry({
    persistence: new DocumentPersistence(adapter, changes),
    drafts: new DraftStore(adapter, openVaultId),
  });
  if (options.windowEvents !== undefined) registry.attachWindow(options.windowEvents);
  // Boards are looked up lazily: the document workspace exists first and asks for the active
  // board only once the window runs.
  let boards: BoardWorkspace | null = null;
  const documents = new DocumentWorkspace({
    shell,
    vault,
    adapter,
    registry,
    consent,
    activeOtherLocator: () => boards?.activeModel()?.locator,
  });
  boards = new BoardWorkspace({ shell, vault, adapter, registry, consent });
  const boardWorkspace = boards;
  const reviews = new ReviewStore();
  const reviewFiles: ReviewFiles = {
    read: async (locator) => {
      const document = await registry.read(locator);
      return { text: document.text, digest: document.digest };
    },
    watch: (locator, onChange) => changes.subscribe(locator, () => onChange()),
  };
  // A review ends with the last tab of its document.
  documents.subscribe(() => reviews.retain((locator) => documents.showsLocator(locator)));
  const recovery = new RecoveryPanel({
    vault,
    discardDraft: (vaultId, path) => adapter.discardRecoveryDraft(vaultId, path),
    restore: (locator, text) => documents.restore(locator, text),
    openSaved: (locator) => documents.openSaved(locator),
    compare: (item, restore) => {
      documents.openSaved(item.locator);
      reviews.open(recoveryReview(reviewFiles, item.locator, item.text, restore));
    },
    compareFinding: async (locator, item, restore) => {
      const vaultId = parseLocator(locator).vaultId;
      const source = await interruptedSaveReview(
        reviewFiles,
        locator,
        () => adapter.readPreviousState(vaultId, item.operationId),
        restore,
      );
      if (source === null) return false;
      documents.openSaved(locator);
      reviews.open(source);
      return true;
    },
  });
  const compare = (model: DocumentModel) => {
    const locator = model.locator;
    const basis = model.reviewBasis();
    if (locator === undefined || basis === null) return;
    reviews.open(
      conflictReview(reviewFiles, locator, basis.text, (text, digest) =>
        model.finishReview(text, digest, basis),
      ),
    );
  };
  shell.setConsentCoordinator(consent);
  return {
    consent,
    flushAll: async () => (await documents.flushAll()) && !boardWorkspace.holdsUnstoredBoards(),
    surface: { registry, documents, boards: boardWorkspace, recovery, consent, reviews, compare },
  };
}
