// What a document tab and a board tab share about the file behind them: opening it into an
// editing session, storing unsaved content under the first free "Untitled" name on its first
// change, following the file when its tab is retargeted, and answering the consent step. What
// the content is, and how it is read and written back, stays with each kind's model.

import { Observable } from "../shell/observable";
import { untitledName, type NewEntryKind } from "../vault/entry-names";
import { failureText, VaultOperationError } from "../vault/errors";
import { formatLocator, joinPath, titleForPath } from "../vault/locator";
import { entryTexts } from "../vault/messages";
import type { LibraryEntry } from "../vault/wire";
import type { ConsentTarget, TargetAnswer } from "./consent-coordinator";
import type { ControllerStatus, OpenedDocument } from "./save-types";
import type { SaveController } from "./save-controller";
import type { SessionHandle, SessionOpenOptions } from "./session-registry";
import type { TabSessionHost } from "./tab-session-host";

export type TabPhase = "unstored" | "opening" | "ready" | "failed";

export interface TabSessionSnapshot {
  readonly phase: TabPhase;
  readonly locator: string | undefined;
  readonly openError: string | null;
  readonly status: ControllerStatus | null;
  readonly notice: string | null;
}

/** How a kind names its untitled files and says that its file could not be read. */
export interface TabSessionKind {
  readonly untitled: NewEntryKind;
  readonly maxUntitledNames: number;
  readonly openFailed: string;
}

/** What the session reads of the content and tells it; the rest it is opened with is shared. */
export type TabSessionParts = Pick<SessionOpenOptions, "documentId" | "snapshot" | "onSaved">;

export abstract class TabSessionModel<S extends TabSessionSnapshot, H extends TabSessionHost>
  extends Observable<S>
  implements ConsentTarget
{
  protected handle: SessionHandle | null = null;
  protected unsubscribeStatus: (() => void) | null = null;
  /** Raised by every read of the file; an answer of an older read is dropped. */
  protected generation = 0;
  protected disposed = false;
  private storing: Promise<void> | null = null;

  protected constructor(
    protected readonly host: H,
    private readonly sessionKind: TabSessionKind,
    private readonly draftFolder: string | undefined,
    initial: S,
  ) {
    super(initial);
  }

  protected patch(change: Partial<S>): void {
    if (this.disposed) return;
    this.set({ ...this.getSnapshot(), ...change });
  }

  /** A change of the fields every kind's snapshot has (no kind narrows them). */
  private shared(change: Partial<TabSessionSnapshot>): Partial<S> {
    return change as Partial<S>;
  }

  get locator(): string | undefined {
    return this.getSnapshot().locator;
  }

  get controller(): SaveController | null {
    return this.handle?.controller ?? null;
  }

  /** The content as the file would hold it now. */
  abstract currentText(): string;
  abstract freeze(frozen: boolean): void;
  abstract restoreFocus(): void;
  /** Whether unsaved content has nothing in it worth storing. */
  protected abstract isEmpty(): boolean;
  /** The file's text, read on opening, becomes the content, or the tab says why it cannot. */
  protected abstract opened(locator: string, document: OpenedDocument): void;
  /** What the session reads and is told about this content. */
  protected abstract sessionParts(document: OpenedDocument): TabSessionParts;
  /**
   * The unsaved content now is the file at `path`, whose stored text is `document` (`sent` is
   * what was handed over to create it); answers what else the tab shows from now on.
   */
  protected abstract adoptStored(path: string, document: OpenedDocument, sent: string): Partial<S>;
  /** The tab moved with its file: the content follows it. */
  protected abstract followMove(locator: string): void;

  // --- Opening ---------------------------------------------------------------------------------

  protected async open(locator: string): Promise<void> {
    const generation = ++this.generation;
    this.patch(this.shared({ phase: "opening", locator, openError: null }));
    let document: OpenedDocument;
    try {
      document = await this.host.registry.read(locator);
    } catch (error) {
      if (generation === this.generation)
        this.patch(
          this.shared({
            phase: "failed",
            openError: failureText(error, this.sessionKind.openFailed),
          }),
        );
      return;
    }
    if (generation !== this.generation || this.disposed) return;
    this.opened(locator, document);
  }

  protected startSession(locator: string, document: OpenedDocument): void {
    const handle = this.host.registry.open({
      locator,
      baseDigest: document.digest,
      owner: this,
      ...this.sessionParts(document),
    });
    this.handle = handle;
    this.unsubscribeStatus = handle.controller.subscribe(() =>
      this.followStatus(handle.controller),
    );
    this.patch(this.shared({ status: handle.controller.status() }));
  }

  protected followStatus(controller: SaveController): void {
    this.patch(this.shared({ status: controller.status() }));
  }

  // --- Storing unsaved content -----------------------------------------------------------------

  /**
   * The first change of unsaved content stores it under the first free "Untitled" name of its
   * folder. One store runs at a time; a second request waits for it.
   */
  protected storeUntitled(): Promise<void> {
    if (this.storing !== null) return this.storing;
    this.storing = this.store().finally(() => {
      this.storing = null;
    });
    return this.storing;
  }

  private async store(): Promise<void> {
    const vaultId = this.host.openVaultId();
    if (vaultId === null) return;
    const folder = this.draftFolder ?? this.host.defaultFolder();
    const sent = this.textToStore();
    if (sent === null) return;
    let entry: LibraryEntry | null = null;
    for (let n = 1; n <= this.sessionKind.maxUntitledNames && entry === null; n += 1) {
      try {
        entry = await this.host.createDocument(
          vaultId,
          joinPath(folder, untitledName(this.sessionKind.untitled, n)),
          sent,
        );
      } catch (error) {
        // A taken name moves on; anything else waits for the next change to try again.
        if (!(error instanceof VaultOperationError && error.code === "already_exists")) {
          this.storeFailed(failureText(error, entryTexts.createFailed));
          return;
        }
      }
    }
    if (entry === null) this.storeFailed(entryTexts.noUntitledName);
    if (entry === null || this.disposed || this.host.openVaultId() !== vaultId) return;
    const locator = formatLocator(vaultId, entry.path);
    this.host.rememberWorkingFolder(vaultId, folder);
    let document: OpenedDocument;
    try {
      document = await this.host.registry.read(locator);
    } catch (error) {
      this.storeFailed(failureText(error, this.sessionKind.openFailed));
      return;
    }
    if (this.disposed) return;
    const adopted = this.adoptStored(entry.path, document, sent);
    this.patch({ ...adopted, ...this.shared({ phase: "ready", locator }) });
    this.host.promote(locator, titleForPath(entry.path));
    this.startSession(locator, document);
    if (this.currentText() !== document.text) this.handle?.controller.noteChange();
    this.host.rescan();
  }

  /**
   * The text a first store creates the file with: checked as every later save checks it, so a
   * kind whose content must read back (a board) can refuse, saying why, and nothing is created.
   */
  protected textToStore(): string | null {
    return this.currentText();
  }

  /** The content stays in the tab, which says why it is not in the Vault yet. */
  protected storeFailed(message: string): void {
    this.patch(this.shared({ notice: message }));
  }

  /**
   * A Vault opened while this content was held only in memory: it is stored there now, as a
   * first change would, then saved and protected like any other file.
   */
  storeInOpenVault(): Promise<void> {
    if (this.disposed || !this.holdsUnstoredContent || this.host.openVaultId() === null)
      return Promise.resolve();
    return this.storeUntitled();
  }

  /** True while unsaved content has nowhere to go yet. */
  protected get holdsUnstoredContent(): boolean {
    return this.handle === null && this.getSnapshot().phase === "unstored" && !this.isEmpty();
  }

  // --- The file moved or is wanted back --------------------------------------------------------

  /** The tab was retargeted after a rename or move: the content follows the file. */
  retarget(locator: string): void {
    const previous = this.locator;
    if (locator === previous || this.disposed) return;
    if (this.handle === null || previous === undefined) {
      if (this.getSnapshot().phase !== "unstored") void this.open(locator);
      return;
    }
    this.host.registry.retarget(previous, locator);
    this.followMove(locator);
  }

  /** "Keep my version". */
  keepMine(): Promise<void> {
    return this.handle?.controller.overwriteDiskVersion() ?? Promise.resolve();
  }

  // --- The consent step ------------------------------------------------------------------------

  async protect(): Promise<TargetAnswer> {
    const phase = this.getSnapshot().phase;
    if (phase === "unstored") {
      if (this.isEmpty()) return { protection: "empty", isCurrent: () => true };
      if (this.host.openVaultId() !== null) await this.storeUntitled();
    }
    const controller = this.handle?.controller;
    if (controller === undefined) {
      // Nothing of the writer's is here while a file is opening or failed to open.
      if (phase === "opening" || phase === "failed")
        return { protection: "saved", isCurrent: () => true };
      return { protection: "unprotected", isCurrent: () => false };
    }
    const answer = await controller.protectLatest();
    return {
      protection: answer.protection,
      isCurrent: () => controller.isProtectionCurrent(answer),
    };
  }

  isActive(): boolean {
    return this.host.isActive();
  }
}
