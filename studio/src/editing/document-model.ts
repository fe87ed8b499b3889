// One document as its tabs show it: the editor buffer, the editing session behind it, and what
// the tab says about both. A new, untitled document lives here in memory until its first edit
// stores it in the Vault. Nothing in here draws; the document tab only shows this state.

import { EditorBuffer } from "../editor/editor-buffer";
import { Observable } from "../shell/observable";
import { failureText, VaultOperationError } from "../vault/errors";
import { entryTexts } from "../vault/messages";
import { untitledName } from "../vault/entry-names";
import { formatLocator, joinPath, titleForPath } from "../vault/locator";
import type { LibraryEntry } from "../vault/wire";
import type { ConsentTarget, TargetAnswer } from "./consent-coordinator";
import { documentStats, type DocumentStats } from "./document-stats";
import { tabTexts } from "./messages";
import {
  windowScheduler,
  type ControllerStatus,
  type OpenedDocument,
  type Scheduler,
} from "./save-types";
import type { SessionHandle, SessionRegistry } from "./session-registry";

/** Names a first edit tries for an untitled document: "Untitled.md" … "Untitled 100.md". */
export const maxUntitledNames = 100;
/** The footer counts follow the text this long after the last change. */
export const statsDelay = 250;

export interface DocumentModelHost {
  readonly registry: SessionRegistry;
  openVaultId(): string | null;
  createDocument(vaultId: string, path: string, contents: string): Promise<LibraryEntry>;
  /** The folder a new document goes to when its tab names none. */
  defaultFolder(): string;
  rememberWorkingFolder(vaultId: string, folder: string): void;
  /** The Library learns of a document stored from a tab. */
  rescan(): void;
  /** Every tab showing this document now names the stored file. */
  promote(locator: string, title: string): void;
  consumeRestore(locator: string): string | undefined;
  /** The writer edited: a close notice about this document no longer holds. */
  edited(): void;
  isActive(): boolean;
  readonly scheduler?: Scheduler;
}

export type DocumentPhase = "unstored" | "opening" | "ready" | "failed";

/** What a review of the live text was started from; finishing checks it is still current. */
export interface ReviewBasis {
  readonly text: string;
  readonly buffer: EditorBuffer;
  readonly revision: number;
}

export interface DocumentModelSnapshot {
  readonly phase: DocumentPhase;
  readonly locator: string | undefined;
  readonly openError: string | null;
  /** Replaced when the editor is rebuilt (the disk version was taken). */
  readonly buffer: EditorBuffer;
  readonly status: ControllerStatus | null;
  readonly reloadError: string | null;
  readonly notice: string | null;
  readonly busy: boolean;
  readonly lastEditedAt: number | null;
  readonly stats: DocumentStats;
}

export class DocumentModel extends Observable<DocumentModelSnapshot> implements ConsentTarget {
  private readonly host: DocumentModelHost;
  private readonly scheduler: Scheduler;
  private readonly draftFolder: string | undefined;
  private handle: SessionHandle | null = null;
  private unsubscribeStatus: (() => void) | null = null;
  private documentId = "";
  private generation = 0;
  private retry: (() => void) | null = null;
  private statsTimer: unknown = null;
  private storing: Promise<void> | null = null;
  /** Why the last attempt to store this untitled document failed, while the tab shows it. */
  private storeFailure: string | null = null;
  private ownChange = false;
  private frozen = false;
  private disposed = false;

  constructor(host: DocumentModelHost, entry: { locator?: string; draftFolder?: string }) {
    // The first buffer exists before the model does; its callbacks find the model through this.
    const late: { model: DocumentModel | null } = { model: null };
    const buffer = createBuffer("", late);
    super({
      phase: entry.locator === undefined ? "unstored" : "opening",
      locator: entry.locator,
      openError: null,
      buffer,
      status: null,
      reloadError: null,
      notice: null,
      busy: false,
      lastEditedAt: null,
      stats: documentStats(""),
    });
    late.model = this;
    this.host = host;
    this.scheduler = host.scheduler ?? windowScheduler;
    this.draftFolder = entry.draftFolder;
    if (entry.locator !== undefined) void this.open(entry.locator);
  }

  private patch(change: Partial<DocumentModelSnapshot>): void {
    if (this.disposed) return;
    this.set({ ...this.getSnapshot(), ...change });
  }

  get locator(): string | undefined {
    return this.getSnapshot().locator;
  }

  get buffer(): EditorBuffer {
    return this.getSnapshot().buffer;
  }

  get controller() {
    return this.handle?.controller ?? null;
  }

  private makeBuffer(text: string): EditorBuffer {
    const buffer = createBuffer(text, { model: this });
    if (this.frozen) buffer.setReadOnly(true);
    return buffer;
  }

  /** Called by the buffers of this model for every change of their text. */
  noteBufferChange(buffer: EditorBuffer): void {
    this.onEdit(buffer);
  }

  /** Leaving the editor saves at once. */
  noteBlur(): void {
    void this.handle?.controller.flush();
  }

  private replaceBuffer(text: string): EditorBuffer {
    const previous = this.buffer;
    const buffer = this.makeBuffer(text);
    this.patch({ buffer });
    previous.destroy();
    return buffer;
  }

  // --- Opening ---------------------------------------------------------------------------------

  private async open(locator: string): Promise<void> {
    const generation = ++this.generation;
    this.patch({ phase: "opening", locator, openError: null });
    let document: OpenedDocument;
    try {
      document = await this.host.registry.read(locator);
    } catch (error) {
      if (generation === this.generation)
        this.patch({ phase: "failed", openError: failureText(error, tabTexts.openFailed) });
      return;
    }
    if (generation !== this.generation || this.disposed) return;
    const staged = this.host.consumeRestore(locator);
    this.replaceBuffer(staged ?? document.text);
    this.startSession(locator, document);
    this.patch({ phase: "ready" });
    this.refreshStats();
    // A restored recovery copy is an edit the file has not seen yet.
    if (staged !== undefined) this.handle?.controller.noteChange();
  }

  private startSession(locator: string, document: OpenedDocument): void {
    this.documentId = document.documentId;
    const handle = this.host.registry.open({
      locator,
      documentId: document.documentId,
      baseDigest: document.digest,
      owner: this,
      snapshot: () => this.buffer.snapshot(this.documentId),
      onSaved: (snapshot) => this.buffer.markClean(snapshot.revision),
    });
    this.handle = handle;
    this.unsubscribeStatus = handle.controller.subscribe(() =>
      this.patch({ status: handle.controller.status() }),
    );
    this.patch({ status: handle.controller.status() });
  }

  // --- Editing ---------------------------------------------------------------------------------

  private onEdit(buffer: EditorBuffer): void {
    if (this.disposed || buffer !== this.buffer || this.ownChange) return;
    this.patch({ lastEditedAt: this.scheduler.now() });
    this.host.edited();
    this.scheduleStats();
    if (this.handle !== null) this.handle.controller.noteChange();
    else if (this.getSnapshot().phase === "unstored" && this.host.openVaultId() !== null)
      void this.storeUntitled();
  }

  private scheduleStats(): void {
    if (this.statsTimer !== null) this.scheduler.clearTimer(this.statsTimer);
    this.statsTimer = this.scheduler.setTimer(() => {
      this.statsTimer = null;
      this.refreshStats();
    }, statsDelay);
  }

  private refreshStats(): void {
    const buffer = this.buffer;
    this.patch({ stats: documentStats(buffer.text, buffer.highlightingPaused) });
  }

  /**
   * The first edit of an untitled document stores it under the first free "Untitled" name of
   * its folder. The Vault gives the new file its identity block; that block is put in front of
   * the live text, so saving the text keeps the identity.
   */
  private storeUntitled(): Promise<void> {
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
    const sent = this.buffer.text;
    let entry: LibraryEntry | null = null;
    for (let n = 1; n <= maxUntitledNames && entry === null; n += 1) {
      try {
        entry = await this.host.createDocument(
          vaultId,
          joinPath(folder, untitledName("document", n)),
          sent,
        );
      } catch (error) {
        // A taken name moves on; anything else waits for the next edit to try again.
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
      this.storeFailed(failureText(error, tabTexts.openFailed));
      return;
    }
    if (this.disposed) return;
    if (this.storeFailure !== null && this.getSnapshot().notice === this.storeFailure)
      this.patch({ notice: null });
    this.storeFailure = null;
    if (document.text.endsWith(sent)) {
      this.ownChange = true;
      try {
        this.buffer.prepend(document.text.slice(0, document.text.length - sent.length));
      } finally {
        this.ownChange = false;
      }
    }
    this.patch({ phase: "ready", locator });
    this.host.promote(locator, titleForPath(entry.path));
    this.startSession(locator, document);
    if (this.buffer.text !== document.text) this.handle?.controller.noteChange();
    this.host.rescan();
  }

  /** The text stays in the tab, which says why it is not in the Vault yet. */
  private storeFailed(message: string): void {
    this.storeFailure = message;
    this.patch({ notice: message });
  }

  /**
   * A Vault opened while this untitled document held text only in memory: the text is stored
   * there now, as a first edit would, then saved and protected like any other document.
   */
  storeInOpenVault(): Promise<void> {
    if (this.disposed || !this.holdsUnstoredText || this.host.openVaultId() === null)
      return Promise.resolve();
    return this.storeUntitled();
  }

  // --- The file moved, changed or is wanted back -----------------------------------------------

  /** The tab was retargeted after a rename or move: the live buffer follows the file. */
  retarget(locator: string): void {
    const previous = this.locator;
    if (locator === previous || this.disposed) return;
    if (this.handle === null || previous === undefined) {
      if (this.getSnapshot().phase !== "unstored") void this.open(locator);
      return;
    }
    this.host.registry.retarget(previous, locator);
    this.patch({ locator });
    void this.readMoved(locator);
  }

  private async readMoved(locator: string): Promise<void> {
    const generation = ++this.generation;
    const controller = this.handle?.controller;
    if (controller === undefined) return;
    let document: OpenedDocument;
    try {
      document = await this.host.registry.read(locator);
    } catch (error) {
      if (generation === this.generation) {
        this.retry = () => void this.readMoved(locator);
        this.patch({ reloadError: failureText(error, tabTexts.movedReadFailed) });
      }
      return;
    }
    if (generation !== this.generation || this.disposed) return;
    this.retry = null;
    this.patch({ reloadError: null });
    controller.noteExternalChange(document.digest);
    if (this.buffer.text !== document.text) controller.noteChange();
  }

  /** "Reload" and "Use the version on disk": the file's text replaces the buffer. */
  async takeDiskVersion(): Promise<void> {
    const locator = this.locator;
    const controller = this.handle?.controller;
    if (locator === undefined || controller === undefined) return;
    const generation = ++this.generation;
    const revision = this.buffer.revision;
    const buffer = this.buffer;
    this.patch({ busy: true, notice: null });
    let document: OpenedDocument;
    try {
      document = await this.host.registry.read(locator);
    } catch (error) {
      if (generation === this.generation) {
        this.retry = () => void this.takeDiskVersion();
        this.patch({ busy: false, reloadError: failureText(error, tabTexts.rereadFailed) });
      }
      return;
    }
    if (generation !== this.generation || this.disposed) return;
    if (this.buffer !== buffer || this.buffer.revision !== revision) {
      this.patch({ busy: false, notice: tabTexts.changedWhileLoading });
      return;
    }
    this.retry = null;
    this.documentId = document.documentId;
    controller.setDocumentId(document.documentId);
    this.replaceBuffer(document.text);
    controller.adoptDiskVersion(document.digest);
    this.patch({ busy: false, reloadError: null });
    this.refreshStats();
  }

  /** "Keep my version". */
  keepMine(): Promise<void> {
    return this.handle?.controller.overwriteDiskVersion() ?? Promise.resolve();
  }

  /** The writer's text as a review of it starts, and the buffer state it was taken from. */
  reviewBasis(): ReviewBasis | null {
    if (this.handle === null || this.getSnapshot().phase !== "ready") return null;
    const buffer = this.buffer;
    return { text: buffer.text, buffer, revision: buffer.revision };
  }

  /**
   * The reviewed text becomes the writer's version and is saved over the disk version the
   * review compared it with, as "Keep my version" saves over the conflicting one. False (and
   * nothing changed) when the text under review was edited meanwhile.
   */
  async finishReview(text: string, diskDigest: string, basis: ReviewBasis): Promise<boolean> {
    const controller = this.handle?.controller;
    if (controller === undefined || this.disposed) return false;
    if (this.buffer !== basis.buffer || this.buffer.revision !== basis.revision) return false;
    if (text !== basis.text) {
      this.replaceBuffer(text);
      controller.noteChange();
      this.patch({ lastEditedAt: this.scheduler.now() });
      this.host.edited();
      this.refreshStats();
    }
    await controller.overwriteDiskVersion(diskDigest);
    return true;
  }

  /** "Try again" after a failed read. */
  tryAgain(): void {
    this.retry?.();
  }

  // --- The consent step ------------------------------------------------------------------------

  async protect(): Promise<TargetAnswer> {
    const phase = this.getSnapshot().phase;
    if (phase === "unstored") {
      if (this.buffer.text === "") return { protection: "empty", isCurrent: () => true };
      if (this.host.openVaultId() !== null) await this.storeUntitled();
    }
    const controller = this.handle?.controller;
    if (controller === undefined) {
      // Nothing of the writer's is here while a document is opening or failed to open.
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

  currentText(): string {
    return this.buffer.text;
  }

  freeze(frozen: boolean): void {
    this.frozen = frozen;
    this.buffer.setReadOnly(frozen);
  }

  restoreFocus(): void {
    this.buffer.focus();
  }

  isActive(): boolean {
    return this.host.isActive();
  }

  /** True while an untitled document holds text that has nowhere to go yet. */
  get holdsUnstoredText(): boolean {
    return (
      this.handle === null && this.getSnapshot().phase === "unstored" && this.buffer.text !== ""
    );
  }

  dispose(): Promise<void> {
    if (this.disposed) return Promise.resolve();
    this.disposed = true;
    if (this.statsTimer !== null) this.scheduler.clearTimer(this.statsTimer);
    this.unsubscribeStatus?.();
    const closing = this.handle?.close() ?? Promise.resolve();
    // The session reads the buffer during its final flush; the view goes once that is done.
    return closing.finally(() => this.buffer.destroy());
  }
}

function createBuffer(text: string, owner: { model: DocumentModel | null }): EditorBuffer {
  const buffer: EditorBuffer = new EditorBuffer({
    text,
    onChange: () => owner.model?.noteBufferChange(buffer),
    onBlur: () => owner.model?.noteBlur(),
  });
  return buffer;
}
