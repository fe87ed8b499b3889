// One document as its tabs show it: the editor buffer, the editing session behind it, and what
// the tab says about both. A new, untitled document lives here in memory until its first edit
// stores it in the Vault. Nothing in here draws; the document tab only shows this state.

import { EditorBuffer } from "../editor/editor-buffer";
import { failureText } from "../vault/errors";
import { documentStats, type DocumentStats } from "./document-stats";
import { tabTexts } from "./messages";
import {
  windowScheduler,
  type ControllerStatus,
  type OpenedDocument,
  type Scheduler,
} from "./save-types";
import type { TabSessionHost } from "./tab-session-host";
import { TabSessionModel, type TabPhase, type TabSessionParts } from "./tab-session-model";

/** Names a first edit tries for an untitled document: "Untitled.md" … "Untitled 100.md". */
export const maxUntitledNames = 100;
/** The footer counts follow the text this long after the last change. */
export const statsDelay = 250;

export interface DocumentModelHost extends TabSessionHost {
  consumeRestore(locator: string): string | undefined;
  readonly scheduler?: Scheduler;
}

export type DocumentPhase = TabPhase;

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

export class DocumentModel extends TabSessionModel<DocumentModelSnapshot, DocumentModelHost> {
  private readonly scheduler: Scheduler;
  private documentId = "";
  private retry: (() => void) | null = null;
  private statsTimer: unknown = null;
  /** Why the last attempt to store this untitled document failed, while the tab shows it. */
  private storeFailure: string | null = null;
  private ownChange = false;
  private frozen = false;

  constructor(host: DocumentModelHost, entry: { locator?: string; draftFolder?: string }) {
    // The first buffer exists before the model does; its callbacks find the model through this.
    const late: { model: DocumentModel | null } = { model: null };
    const buffer = createBuffer("", late);
    super(
      host,
      { untitled: "document", maxUntitledNames, openFailed: tabTexts.openFailed },
      entry.draftFolder,
      {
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
      },
    );
    late.model = this;
    this.scheduler = host.scheduler ?? windowScheduler;
    if (entry.locator !== undefined) void this.open(entry.locator);
  }

  get buffer(): EditorBuffer {
    return this.getSnapshot().buffer;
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

  protected opened(locator: string, document: OpenedDocument): void {
    const staged = this.host.consumeRestore(locator);
    this.replaceBuffer(staged ?? document.text);
    this.startSession(locator, document);
    this.patch({ phase: "ready" });
    this.refreshStats();
    // A restored recovery copy is an edit the file has not seen yet.
    if (staged !== undefined) this.handle?.controller.noteChange();
  }

  protected override startSession(locator: string, document: OpenedDocument): void {
    this.documentId = document.documentId;
    super.startSession(locator, document);
  }

  protected sessionParts(document: OpenedDocument): TabSessionParts {
    return {
      documentId: document.documentId,
      snapshot: () => this.buffer.snapshot(this.documentId),
      onSaved: (snapshot) => this.buffer.markClean(snapshot.revision),
    };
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
   * The Vault gives the new file its identity block; that block is put in front of the live
   * text, so saving the text keeps the identity.
   */
  protected adoptStored(
    _path: string,
    document: OpenedDocument,
    sent: string,
  ): Partial<DocumentModelSnapshot> {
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
    return {};
  }

  protected override storeFailed(message: string): void {
    this.storeFailure = message;
    super.storeFailed(message);
  }

  // --- The file moved, changed or is wanted back -----------------------------------------------

  protected followMove(locator: string): void {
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

  protected isEmpty(): boolean {
    return this.buffer.text === "";
  }

  /** True while an untitled document holds text that has nowhere to go yet. */
  get holdsUnstoredText(): boolean {
    return this.holdsUnstoredContent;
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
