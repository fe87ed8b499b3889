// One board as its tabs show it: the board and its history, the editing session behind it and
// what the tab says about both. An unsaved board lives here in memory until its first change
// stores it in the Vault. The controller's text is the serialised board; every save is preceded
// by reading that text back, and a board that does not survive it is never written.

import type { SaveController } from "../../editing/save-controller";
import type { OpenedDocument } from "../../editing/save-types";
import type { TabSessionHost } from "../../editing/tab-session-host";
import {
  TabSessionModel,
  type TabPhase,
  type TabSessionParts,
  type TabSessionSnapshot,
} from "../../editing/tab-session-model";
import { failureText } from "../../vault/errors";
import { parseLocator } from "../../vault/locator";
import { boardTexts } from "../messages";
import { BoardHistory, sameBoard } from "../model/history";
import { parseCanvas } from "../model/parse";
import { serialiseCanvas, serialiseVerified } from "../model/serialise";
import {
  canvasIdFor,
  emptyBoard,
  emptyPassThrough,
  type Board,
  type PassThrough,
} from "../model/types";

/** Names a first change tries for an unsaved board: "Untitled Canvas.canvas" … (100 names). */
export const maxUntitledBoards = 100;

export type BoardModelHost = TabSessionHost;

export type BoardPhase = TabPhase;

export interface BoardSnapshot extends TabSessionSnapshot {
  readonly phase: BoardPhase;
  readonly board: Board;
  readonly warnings: readonly string[];
  /** Why the last save could not even start: the board did not read back. */
  readonly verifyFailure: string | null;
  readonly canUndo: boolean;
  readonly canRedo: boolean;
  readonly busy: boolean;
  /** Raised on every committed change, undo and redo. */
  readonly revision: number;
}

export class BoardModel extends TabSessionModel<BoardSnapshot, BoardModelHost> {
  private history: BoardHistory;
  private passThrough: PassThrough = emptyPassThrough;
  private frozen = false;
  /** The editor commits the note being typed when asked (before any save). */
  private pendingEdits: (() => void) | null = null;
  private focusEditor: (() => void) | null = null;
  private readonly focusListeners = new Set<(id: string) => void>();

  constructor(host: BoardModelHost, entry: { locator?: string; draftFolder?: string }) {
    const board = emptyBoard();
    super(
      host,
      {
        untitled: "canvas",
        maxUntitledNames: maxUntitledBoards,
        openFailed: boardTexts.openFailed,
      },
      entry.draftFolder,
      {
        phase: entry.locator === undefined ? "unstored" : "opening",
        locator: entry.locator,
        openError: null,
        board,
        warnings: [],
        status: null,
        verifyFailure: null,
        notice: null,
        canUndo: false,
        canRedo: false,
        busy: false,
        revision: 0,
      },
    );
    this.history = new BoardHistory(board);
    if (entry.locator !== undefined) void this.open(entry.locator);
  }

  get board(): Board {
    return this.history.board;
  }

  get isFrozen(): boolean {
    return this.frozen;
  }

  /** The editor's hooks: commit what is being typed, and take the focus back. */
  attachEditor(hooks: { commitPending: () => void; focus: () => void }): () => void {
    this.pendingEdits = hooks.commitPending;
    this.focusEditor = hooks.focus;
    return () => {
      if (this.pendingEdits === hooks.commitPending) this.pendingEdits = null;
      if (this.focusEditor === hooks.focus) this.focusEditor = null;
    };
  }

  /** Asks the editor to bring a card into view and select it (the side panel's list). */
  requestFocus(id: string): void {
    for (const listener of [...this.focusListeners]) listener(id);
  }

  onFocusRequest(listener: (id: string) => void): () => void {
    this.focusListeners.add(listener);
    return () => {
      this.focusListeners.delete(listener);
    };
  }

  private published(extra: Partial<BoardSnapshot> = {}): void {
    this.patch({
      board: this.history.board,
      canUndo: this.history.canUndo,
      canRedo: this.history.canRedo,
      revision: this.getSnapshot().revision + 1,
      ...extra,
    });
  }

  // --- Opening ---------------------------------------------------------------------------------

  protected opened(locator: string, document: OpenedDocument): void {
    const parsed = parseCanvas(document.text, parseLocator(locator).path);
    if (!parsed.ok) {
      this.patch({ phase: "failed", openError: parsed.reason });
      return;
    }
    this.passThrough = parsed.value.passThrough;
    this.history = new BoardHistory(parsed.value.board);
    this.startSession(locator, document);
    this.published({ phase: "ready", warnings: parsed.value.warnings });
  }

  protected sessionParts(): TabSessionParts {
    return { documentId: "", snapshot: () => this.persistenceSnapshot() };
  }

  private persistenceSnapshot() {
    const text = this.verifiedText();
    if (text === null) return null;
    return { documentId: "", text, revision: this.getSnapshot().revision };
  }

  /** The board's text once it has read back whole, or null with the reason on the tab. */
  private verifiedText(): string | null {
    this.pendingEdits?.();
    const verified = serialiseVerified(this.history.board, this.passThrough);
    if (!verified.ok) {
      this.patch({ verifyFailure: verified.reason });
      return null;
    }
    if (this.getSnapshot().verifyFailure !== null) this.patch({ verifyFailure: null });
    return verified.text;
  }

  protected override textToStore(): string | null {
    const text = this.verifiedText();
    // No session yet to carry the reason: the tab's notice says it.
    const reason = this.getSnapshot().verifyFailure;
    if (text === null && reason !== null)
      this.storeFailed(`${reason} ${boardTexts.nothingChanged}`);
    return text;
  }

  protected override followStatus(controller: SaveController): void {
    super.followStatus(controller);
    const status = controller.status();
    // A clean board whose file changed elsewhere takes the new file in.
    if (status.reloadRequired && status.state === "clean" && !this.getSnapshot().busy)
      void this.takeDiskVersion();
  }

  // --- Changes ---------------------------------------------------------------------------------

  /** Commits a changed board; an equal one is not a change. */
  commit(next: Board): boolean {
    if (this.disposed || this.frozen) return false;
    const phase = this.getSnapshot().phase;
    if (phase !== "ready" && phase !== "unstored") return false;
    if (!this.history.commit(next)) return false;
    this.changed();
    return true;
  }

  undo(): void {
    if (!this.frozen && this.history.undo()) this.changed();
  }

  redo(): void {
    if (!this.frozen && this.history.redo()) this.changed();
  }

  /** An image's real size corrects its card everywhere in the history. */
  correctSize(nodeId: string, width: number, height: number): void {
    const before = this.history.board;
    this.history.correctSize(nodeId, width, height);
    if (this.history.board !== before) this.changed();
  }

  private changed(): void {
    this.published();
    this.host.edited();
    if (this.handle !== null) this.handle.controller.noteChange();
    else if (this.getSnapshot().phase === "unstored" && this.host.openVaultId() !== null)
      void this.storeUntitled();
  }

  // --- Storing an unsaved board ----------------------------------------------------------------

  protected adoptStored(path: string): Partial<BoardSnapshot> {
    this.takePath(path);
    return { notice: null, board: this.history.board };
  }

  get holdsUnstoredBoard(): boolean {
    return this.holdsUnstoredContent;
  }

  protected isEmpty(): boolean {
    const board = this.history.board;
    return board.nodes.length === 0 && board.edges.length === 0;
  }

  // --- The file moved or changed ---------------------------------------------------------------

  protected followMove(locator: string): void {
    this.takePath(parseLocator(locator).path);
    this.patch({ locator, board: this.history.board });
    void this.host.registry.reconcile(locator);
  }

  /** The board's identity follows its file's path; the history keeps its steps. */
  private takePath(path: string): void {
    this.history.replaceFromOutside({ ...this.history.board, canvasId: canvasIdFor(path), path });
  }

  /** The file's board replaces this one (outside change on a clean board, or the writer's choice). */
  async takeDiskVersion(): Promise<void> {
    const locator = this.locator;
    const controller = this.handle?.controller;
    if (locator === undefined || controller === undefined) return;
    const generation = ++this.generation;
    const revision = this.getSnapshot().revision;
    this.patch({ busy: true });
    let document: OpenedDocument;
    try {
      document = await this.host.registry.read(locator);
    } catch (error) {
      if (generation === this.generation)
        this.patch({ busy: false, notice: failureText(error, boardTexts.openFailed) });
      return;
    }
    if (generation !== this.generation || this.disposed) return;
    if (this.getSnapshot().revision !== revision) {
      // Changed meanwhile: the session's own rules decide what happens to this edit.
      this.patch({ busy: false });
      return;
    }
    const parsed = parseCanvas(document.text, parseLocator(locator).path);
    if (!parsed.ok) {
      this.patch({ busy: false, notice: parsed.reason });
      return;
    }
    this.passThrough = parsed.value.passThrough;
    const replaced = this.history.replaceFromOutside(parsed.value.board);
    controller.adoptDiskVersion(document.digest);
    if (replaced) this.published({ busy: false, warnings: parsed.value.warnings, notice: null });
    else this.patch({ busy: false, notice: null });
  }

  /** Whether the current board equals `other` (used by the editor to skip no-op commits). */
  sameAs(other: Board): boolean {
    return sameBoard(this.history.board, other);
  }

  // --- The consent step ------------------------------------------------------------------------

  currentText(): string {
    return serialiseCanvas(this.history.board, this.passThrough);
  }

  freeze(frozen: boolean): void {
    this.frozen = frozen;
    this.patch({ busy: frozen });
  }

  restoreFocus(): void {
    this.focusEditor?.();
  }

  dispose(): Promise<void> {
    if (this.disposed) return Promise.resolve();
    const closing = this.handle?.close() ?? Promise.resolve();
    return closing.finally(() => {
      this.disposed = true;
      this.unsubscribeStatus?.();
    });
  }
}
