// Opening the files the program was asked to open (its command line, a later start handing
// them over, a double-click in the file manager). A file inside the open or a known Vault opens
// that Vault and comes forward in a tab; for a file elsewhere the writer is asked whether to open
// its folder as a Vault or to see the file alone, read-only. Files are handled one at a time, in
// the order they were asked for, and never while a Vault is still opening.

import { Observable, type ReadableStore } from "../../shell/observable";
import type { Unsubscribe } from "../../vault/transport";
import { failureText } from "../../vault/errors";
import { formatLocator, lastSegment } from "../../vault/locator";
import type { OpenMode, VaultSnapshot } from "../../vault/vault-state";
import type { VaultDescriptor } from "../../vault/wire";
import { readOnlyTexts } from "./messages";
import {
  readOpenRequests,
  readReadOnlyContent,
  type AcceptedFile,
  type OpenRequest,
  type ReadOnlyContent,
} from "./open-files-wire";

/** What the store reads of the Vault state. */
export type VaultView = Pick<VaultSnapshot, "vault" | "attempt" | "registry">;

export interface OpenFilesVault extends ReadableStore<VaultView> {
  openRoot(root: string, mode?: OpenMode): Promise<void>;
}

/** How a file of an open Vault comes forward: its own tab, or the tab already showing it. */
export interface FileTabOpener {
  open(entry: { id: string; kind: AcceptedFile["kind"]; name: string; path: string }): void;
}

export interface OpenFilesChannel {
  take(): Promise<unknown>;
  read(path: string): Promise<unknown>;
  /** Called whenever more files wait to be taken. */
  listen(handler: () => void): Unsubscribe | Promise<Unsubscribe>;
}

export interface ReadOnlyFile {
  readonly file: AcceptedFile;
  readonly content: ReadOnlyContent;
}

export interface OpenFilesState {
  /** A file outside every known Vault, waiting for the writer's choice. */
  readonly question: AcceptedFile | null;
  /** Files that could not be opened, until the writer has seen them. */
  readonly refused: readonly Extract<OpenRequest, { status: "refused" }>[];
  readonly readOnly: ReadOnlyFile | null;
}

export type Choice = "open-folder" | "read-only" | "cancel";

/** Whether `path` lies inside the folder `root` (both absolute, "/"-separated). */
export function isInside(root: string, path: string): boolean {
  const prefix = root.endsWith("/") ? root : `${root}/`;
  return path.startsWith(prefix) && path.length > prefix.length;
}

export function relativeTo(root: string, path: string): string {
  return path.slice(root.endsWith("/") ? root.length : root.length + 1);
}

/** The folder a file lies in ("/" for one at the top). */
export function folderOf(path: string): string {
  const slash = path.lastIndexOf("/");
  return slash <= 0 ? "/" : path.slice(0, slash);
}

function openDescriptor(view: VaultView): VaultDescriptor | null {
  return view.vault.phase === "open" ? view.vault.descriptor : null;
}

/**
 * The root of the Vault that holds `path`: the open one when it does, else the known Vault with
 * the longest root that does; null when none does.
 */
export function vaultRootFor(view: VaultView, path: string): string | null {
  const open = openDescriptor(view);
  if (open !== null && isInside(open.root, path)) return open.root;
  let best: string | null = null;
  for (const known of view.registry.vaults) {
    if (isInside(known.root, path) && (best === null || known.root.length > best.length))
      best = known.root;
  }
  return best;
}

export class OpenFilesStore extends Observable<OpenFilesState> {
  private readonly waiting: OpenRequest[] = [];
  private draining = false;
  private answer: ((choice: Choice) => void) | null = null;
  private readSequence = 0;

  constructor(
    private readonly channel: OpenFilesChannel,
    private readonly vault: OpenFilesVault,
    private readonly tabs: FileTabOpener,
  ) {
    super({ question: null, refused: [], readOnly: null });
  }

  /** Listens for later files, then takes the ones that arrived before the page. */
  start(): () => void {
    let stopped = false;
    let unlisten: Unsubscribe | null = null;
    void Promise.resolve(this.channel.listen(() => void this.takeWaiting())).then((stop) => {
      if (stopped) stop();
      else unlisten = stop;
    });
    void this.takeWaiting();
    return () => {
      stopped = true;
      unlisten?.();
    };
  }

  async takeWaiting(): Promise<void> {
    let taken: unknown;
    try {
      taken = await this.channel.take();
    } catch {
      // Outside the program nothing is ever handed over.
      return;
    }
    this.waiting.push(...readOpenRequests(taken));
    await this.drain();
  }

  /** The writer's answer to the question about a file outside every Vault. */
  choose(choice: Choice): void {
    const answer = this.answer;
    this.answer = null;
    this.patch({ question: null });
    answer?.(choice);
  }

  dismissRefused(): void {
    this.patch({ refused: [] });
  }

  closeReadOnly(): void {
    this.readSequence += 1;
    this.patch({ readOnly: null });
  }

  private patch(change: Partial<OpenFilesState>): void {
    this.set({ ...this.getSnapshot(), ...change });
  }

  private async drain(): Promise<void> {
    if (this.draining) return;
    this.draining = true;
    try {
      for (let next = this.waiting.shift(); next !== undefined; next = this.waiting.shift()) {
        if (next.status === "refused") {
          this.patch({ refused: [...this.getSnapshot().refused, next] });
          continue;
        }
        await this.settled();
        const root = vaultRootFor(this.vault.getSnapshot(), next.path);
        if (root !== null) {
          await this.openInVault(root, next, {});
          continue;
        }
        const choice = await this.ask(next);
        if (choice === "open-folder")
          await this.openInVault(folderOf(next.path), next, { adoptIfPlain: true });
        else if (choice === "read-only") await this.showReadOnly(next);
      }
    } finally {
      this.draining = false;
    }
  }

  /** Resolves once no Vault is opening (the start-up reopening, or one the writer began). */
  private settled(): Promise<void> {
    return new Promise((resolve) => {
      let unsubscribe: (() => void) | null = null;
      const check = () => {
        if (this.vault.getSnapshot().attempt.status === "opening") return false;
        unsubscribe?.();
        resolve();
        return true;
      };
      if (!check()) unsubscribe = this.vault.subscribe(check);
    });
  }

  private ask(file: AcceptedFile): Promise<Choice> {
    return new Promise((resolve) => {
      this.answer = resolve;
      this.patch({ question: file });
    });
  }

  private async openInVault(root: string, file: AcceptedFile, mode: OpenMode): Promise<void> {
    if (openDescriptor(this.vault.getSnapshot())?.root !== root) {
      // A failed or declined opening is shown (or was decided) by the Vault's own notices.
      await this.vault.openRoot(root, mode);
    }
    const open = openDescriptor(this.vault.getSnapshot());
    if (open === null || !isInside(open.root, file.path)) return;
    const path = relativeTo(open.root, file.path);
    this.tabs.open({
      id: formatLocator(open.vaultId, path),
      kind: file.kind,
      name: lastSegment(path),
      path,
    });
  }

  private async showReadOnly(file: AcceptedFile): Promise<void> {
    const sequence = ++this.readSequence;
    this.patch({ readOnly: { file, content: { status: "loading" } } });
    let content: ReadOnlyContent;
    try {
      content = readReadOnlyContent(await this.channel.read(file.path), readOnlyTexts.readFailed);
    } catch (error) {
      content = { status: "failed", message: failureText(error, readOnlyTexts.readFailed) };
    }
    if (sequence === this.readSequence) this.patch({ readOnly: { file, content } });
  }
}
