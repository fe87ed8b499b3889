// One board as its tabs show it: the board and its history, the editing session behind it and
// what the tab says about both. An unsaved board lives here in memory until its first change
// stores it in the Vault. The controller's text is the serialised board; every save is preceded
// by reading that text back, and a board that does not survive it is never written.

import type { ConsentTarget, TargetAnswer } from "../../editing/consent-coordinator";
import type { ControllerStatus, OpenedDocument } from "../../editing/save-types";
import type { SessionHandle, SessionRegistry } from "../../editing/session-registry";
import { Observable } from "../../shell/observable";
import { untitledName } from "../../vault/entry-names";
import { failureText, VaultOperationError } from "../../vault/errors";
import { formatLocator, joinPath, parseLocator, titleForPath } from "../../vault/locator";
import { entryTexts } from "../../vault/messages";
import type { LibraryEntry } from "../../vault/wire";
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

export interface BoardModelHost {
  readonly registry: SessionRegistry;
  openVaultId(): string | null;
  createDocument(vaultId: string, path: string, contents: string): Promise<LibraryEntry>;
  defaultFolder(): string;
  rememberWorkingFolder(vaultId: string, folder: string): void;
  rescan(): void;
  promote(locator: string, title: string): void;
  edited(): void;
  isActive(): boolean;
}

export type BoardPhase = "unstored" | "opening" | "ready" | "failed";

export interface BoardSnapshot {
  readonly phase: BoardPhase;
  readonly locator: string | undefined;
  readonly openError: string | null;
  readonly board: Board;
  readonly warnings: readonly string[];
  readonly status: ControllerStatus | null;
  /** Why the last save could not even start: the board did not read back. */
  readonly verifyFailure: string | null;
  readonly notice: string | null;
  readonly canUndo: boolean;
  readonly canRedo: boolean;
  readonly busy: boolean;
  /** Raised on every committed change, undo and redo. */
  readonly revision: number;
}

export class BoardModel extends Observable<BoardSnapshot> implements ConsentTarget {
  private history: BoardHistory;
  private passThrough: PassThrough = emptyPassThrough;
  private handle: SessionHandle | null = null;
  private unsubscribeStatus: (() => void) | null = null;
  private generation = 0;
  private storing: Promise<void> | null = null;
  private disposed = false;
  private frozen = false;
  /** The editor commits the note being typed when asked (before any save). */
  private pendingEdits: (() => void) | null = null;
  private focusEditor: (() => void) | null = null;
  private readonly focusListeners = new Set<(id: string) => void>();

  constructor(
    private readonly host: BoardModelHost,
    entry: { locator?: string; draftFolder?: string },
    private readonly draftFolder = entry.draftFolder,
  ) {
    const board = emptyBoard();
    super({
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
    });
    this.history = new BoardHistory(board);
    if (entry.locator !== undefined) void this.open(entry.locator);
  }

  private patch(change: Partial<BoardSnapshot>): void {
    if (this.disposed) return;
    this.set({ ...this.getSnapshot(), ...change });
  }

  get locator(): string | undefined {
    return this.getSnapshot().locator;
  }

  get board(): Board {
    return this.history.board;
  }

  get controller() {
    return this.handle?.controller ?? null;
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

  private async open(locator: string): Promise<void> {
    const generation = ++this.generation;
    this.patch({ phase: "opening", locator, openError: null });
    let document: OpenedDocument;
    try {
      document = await this.host.registry.read(locator);
    } catch (error) {
      if (generation === this.generation)
        this.patch({ phase: "failed", openError: failureText(error, boardTexts.openFailed) });
      return;
    }
    if (generation !== this.generation || this.disposed) return;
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

  private startSession(locator: string, document: OpenedDocument): void {
    const handle = this.host.registry.open({
      locator,
      documentId: "",
      baseDigest: document.digest,
      owner: this,
      snapshot: () => this.persistenceSnapshot(),
    });
    this.handle = handle;
    this.unsubscribeStatus = handle.controller.subscribe(() => this.followStatus());
    this.patch({ status: handle.controller.status() });
  }

  private persistenceSnapshot() {
    this.pendingEdits?.();
    const verified = serialiseVerified(this.history.board, this.passThrough);
    if (!verified.ok) {
      this.patch({ verifyFailure: verified.reason });
      return null;
    }
    if (this.getSnapshot().verifyFailure !== null) this.patch({ verifyFailure: null });
    return { documentId: "", text: verified.text, revision: this.getSnapshot().revision };
  }

  private followStatus(): void {
    const controller = this.handle?.controller;
    if (controller === undefined) return;
    const status = controller.status();
    this.patch({ status });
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
    const sent = serialiseCanvas(this.history.board, this.passThrough);
    let entry: LibraryEntry | null = null;
    for (let n = 1; n <= maxUntitledBoards && entry === null; n += 1) {
      try {
        entry = await this.host.createDocument(
          vaultId,
          joinPath(folder, untitledName("canvas", n)),
          sent,
        );
      } catch (error) {
        if (!(error instanceof VaultOperationError && error.code === "already_exists")) {
          this.patch({ notice: failureText(error, entryTexts.createFailed) });
          return;
        }
      }
    }
    if (entry === null) this.patch({ notice: entryTexts.noUntitledName });
    if (entry === null || this.disposed || this.host.openVaultId() !== vaultId) return;
    const locator = formatLocator(vaultId, entry.path);
    this.host.rememberWorkingFolder(vaultId, folder);
    let document: OpenedDocument;
    try {
      document = await this.host.registry.read(locator);
    } catch (error) {
      this.patch({ notice: failureText(error, boardTexts.openFailed) });
      return;
    }
    if (this.disposed) return;
    const board = { ...this.history.board, canvasId: canvasIdFor(entry.path), path: entry.path };
    this.history.replaceFromOutside(board);
    this.patch({ phase: "ready", locator, notice: null, board: this.history.board });
    this.host.promote(locator, titleForPath(entry.path));
    this.startSession(locator, document);
    if (serialiseCanvas(this.history.board, this.passThrough) !== document.text)
      this.handle?.controller.noteChange();
    this.host.rescan();
  }

  storeInOpenVault(): Promise<void> {
    if (this.disposed || !this.holdsUnstoredBoard || this.host.openVaultId() === null)
      return Promise.resolve();
    return this.storeUntitled();
  }

  get holdsUnstoredBoard(): boolean {
    return this.handle === null && this.getSnapshot().phase === "unstored" && !this.isEmpty();
  }

  private isEmpty(): boolean {
    const board = this.history.board;
    return board.nodes.length === 0 && board.edges.length === 0;
  }

  // --- The file moved or changed ---------------------------------------------------------------

  retarget(locator: string): void {
    const previous = this.locator;
    if (locator === previous || this.disposed) return;
    if (this.handle === null || previous === undefined) {
      if (this.getSnapshot().phase !== "unstored") void this.open(locator);
      return;
    }
    this.host.registry.retarget(previous, locator);
    const path = parseLocator(locator).path;
    this.history.replaceFromOutside({ ...this.history.board, canvasId: canvasIdFor(path), path });
    this.patch({ locator, board: this.history.board });
    void this.host.registry.reconcile(locator);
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

  keepMine(): Promise<void> {
    return this.handle?.controller.overwriteDiskVersion() ?? Promise.resolve();
  }

  /** Whether the current board equals `other` (used by the editor to skip no-op commits). */
  sameAs(other: Board): boolean {
    return sameBoard(this.history.board, other);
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
    return serialiseCanvas(this.history.board, this.passThrough);
  }

  freeze(frozen: boolean): void {
    this.frozen = frozen;
    this.patch({ busy: frozen });
  }

  restoreFocus(): void {
    this.focusEditor?.();
  }

  isActive(): boolean {
    return this.host.isActive();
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
