// The documents the window's tabs show, one model per buffer key (kept in line with the tabs and
// the consent step by the tab models). Untitled drafts typed while no Vault was open are stored
// as soon as one opens; recovery copies are restored into a fresh tab through the consent step.
// The model brings the editor engine with it, which the start-up script leaves out: it loads
// when a tab first shows a document, and the tab says "Opening…" until then.

import { Observable } from "../shell/observable";
import type { ShellStore } from "../shell/shell-store";
import type { TabEntry } from "../shell/shell-state";
import { parseLocator, titleForPath } from "../vault/locator";
import { consentTitles } from "../vault/messages";
import type { VaultStore } from "../vault/vault-store";
import type { VaultAdapter } from "../vault/adapter";
import type { ConsentCoordinatorStore } from "./consent-coordinator";
import type { DocumentModel } from "./document-model";
import type { Scheduler } from "./save-types";
import type { SessionRegistry } from "./session-registry";
import { TabModels } from "./tab-models";
import { tabSessionHost } from "./tab-session-host";

export const documentKind = "editor";

type DocumentModelClass = typeof DocumentModel;

let loadedModel: DocumentModelClass | null = null;
let loadingModel: Promise<DocumentModelClass | null> | null = null;

/**
 * Loads the document model and the editor engine behind it, once for the window. Null when the
 * load failed; the next request tries again.
 */
export function loadDocumentModel(): Promise<DocumentModelClass | null> {
  loadingModel ??= import("./document-model").then(
    (module) => (loadedModel = module.DocumentModel),
    () => {
      loadingModel = null;
      return null;
    },
  );
  return loadingModel;
}

export interface DocumentWorkspaceOptions {
  readonly shell: ShellStore;
  readonly vault: VaultStore;
  readonly adapter: VaultAdapter;
  readonly registry: SessionRegistry;
  readonly consent: ConsentCoordinatorStore;
  readonly scheduler?: Scheduler;
  /** The locator of the active tab when it shows something other than a document (a board). */
  readonly activeOtherLocator?: () => string | undefined;
}

export class DocumentWorkspace extends Observable<number> {
  private readonly options: DocumentWorkspaceOptions;
  private readonly models: TabModels<DocumentModel>;
  private readonly staged = new Map<string, string>();
  private version = 0;

  constructor(options: DocumentWorkspaceOptions) {
    super(0);
    this.options = options;
    this.models = new TabModels({
      ...options,
      kind: documentKind,
      create: (resourceId, entry) => this.create(resourceId, entry),
    });
    this.sync();
    options.shell.subscribe(() => this.sync());
    options.vault.subscribe(() => this.models.followVault());
  }

  model(resourceId: string): DocumentModel | undefined {
    return this.models.get(resourceId);
  }

  /** Whether a tab's document is the file at `locator`. */
  showsLocator(locator: string): boolean {
    for (const model of this.models.values()) if (model.locator === locator) return true;
    return false;
  }

  /** The model of the active tab's document, if it shows one. */
  activeModel(): DocumentModel | undefined {
    return this.models.active();
  }

  private create(resourceId: string, entry: TabEntry): DocumentModel {
    // Only called once the model has loaded: `sync` makes no models before.
    const Model = loadedModel!;
    const model: DocumentModel = new Model(
      {
        ...tabSessionHost(
          this.options,
          resourceId,
          () => this.models.openVaultId(),
          () => this.activeModel() === model,
        ),
        scheduler: this.options.scheduler,
        consumeRestore: (locator) => {
          const text = this.staged.get(locator);
          this.staged.delete(locator);
          return text;
        },
      },
      { locator: entry.locator, draftFolder: entry.draftFolder },
    );
    return model;
  }

  private sync(): void {
    const changed = loadedModel !== null ? this.models.sync() : this.awaitModel();
    const active = this.activeModel();
    this.options.registry.activate(active?.locator ?? this.options.activeOtherLocator?.() ?? null);
    if (changed) this.set(++this.version);
  }

  /**
   * Until the model has loaded no tab has one, so there is nothing to keep in line yet. The tabs
   * are synced afresh once it arrives: a tab closed meanwhile gets no model.
   */
  private awaitModel(): false {
    if (this.models.shown())
      void loadDocumentModel().then((loaded) => {
        if (loaded !== null) this.sync();
      });
    return false;
  }

  /**
   * "Restore": through the consent step, the document's tabs close, the recovery text is staged
   * and a tab opens on the document with it. True when it happened.
   */
  restore(locator: string, text: string): Promise<boolean> {
    const { shell } = this.options;
    return shell.runVaultWide(consentTitles.restore, async () => {
      shell.closeTabsByLocatorPrefix(locator);
      this.staged.set(locator, text);
      shell.openTab({
        kind: documentKind,
        title: titleForPath(parseLocator(locator).path),
        locator,
      });
      return true;
    });
  }

  /** "Open saved version": the document opens as it is on disk; its draft stays. */
  openSaved(locator: string): void {
    this.options.shell.openTab({
      kind: documentKind,
      title: titleForPath(parseLocator(locator).path),
      locator,
    });
  }

  /** Saves everything; false when some text is still not in the Vault. */
  async flushAll(): Promise<boolean> {
    const saved = await this.options.registry.flushAll();
    return saved && ![...this.models.values()].some((model) => model.holdsUnstoredText);
  }
}
