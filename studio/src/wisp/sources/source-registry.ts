// The documents of the open Vault that Wisp may use as sources. Each Markdown document gets a
// stable handle ("scope<n>-s<m>") for as long as the Vault stays open: the handle follows the
// document through renames and moves and is dropped when it is trashed or a complete scan no longer
// lists it. A handle is bound to the document it was first confirmed as; a different file at the
// same place never reads through it.

import { privacyCommentPrefix } from "../../editor/private/messages";
import { VaultOperationError } from "../../vault/errors";
import { formatLocator, parseLocator, titleForPath } from "../../vault/locator";
import type { WispSources } from "../../vault/vault-state";
import type { DocumentRead } from "../../vault/wire";
import { Observable } from "../../shell/observable";
import type { Evidence, SourceOffer, SourceRead, WispSource } from "./source";

export interface DocumentReader {
  readDocument(vaultId: string, path: string): Promise<DocumentRead>;
}

export interface RegistrySnapshot {
  /** The Vault the handles belong to, or null when none is open. */
  readonly vaultId: string | null;
  /** Counts the Vaults opened in this window; handles of an earlier scope never read. */
  readonly scope: number;
  /** The documents that may be attached, in path order. */
  readonly offers: readonly SourceOffer[];
}

interface Identity {
  readonly tavoId: string | null;
  readonly contentHash: string;
}

interface Entry {
  readonly handle: string;
  path: string;
  identity: Identity | null;
  /** Set when the file at the path is not, or cannot be shown to be, the confirmed document. */
  mark: "different_document" | "unproven" | null;
  /** The last read found Private writing. */
  privateSeen: boolean;
  attestation: Promise<boolean> | null;
}

/** Any privacy comment, well formed or not, makes the whole text unusable as evidence. */
export function containsPrivateText(text: string): boolean {
  return text.includes(privacyCommentPrefix);
}

export class SourceRegistry extends Observable<RegistrySnapshot> implements WispSources {
  private entries = new Map<string, Entry>();
  private counter = 0;

  constructor(private readonly reader: DocumentReader) {
    super({ vaultId: null, scope: 0, offers: [] });
  }

  /**
   * A scan listed these Markdown documents (as locators). A complete scan drops the handles of
   * documents it no longer lists; one cut short only adds.
   */
  existingMarkdown(vaultId: string, locators: readonly string[], complete = true): void {
    if (vaultId !== this.getSnapshot().vaultId) this.openScope(vaultId);
    const paths = new Set(
      locators.flatMap((locator) => {
        const parsed = parseLocator(locator);
        return parsed.vaultId === vaultId ? [parsed.path] : [];
      }),
    );
    if (complete)
      for (const [handle, entry] of this.entries) {
        if (!paths.has(entry.path)) this.entries.delete(handle);
      }
    const known = new Set([...this.entries.values()].map((entry) => entry.path));
    for (const path of [...paths].sort()) {
      if (known.has(path)) continue;
      this.counter += 1;
      const handle = `scope${this.getSnapshot().scope}-s${this.counter}`;
      this.entries.set(handle, {
        handle,
        path,
        identity: null,
        mark: null,
        privateSeen: false,
        attestation: null,
      });
    }
    this.publish();
  }

  /** An entry was renamed or moved; a folder carries every document inside it along. */
  relocate(fromLocator: string, toLocator: string): void {
    const from = parseLocator(fromLocator);
    const to = parseLocator(toLocator);
    if (from.vaultId !== this.getSnapshot().vaultId || to.vaultId !== from.vaultId) return;
    for (const entry of this.entries.values()) {
      if (entry.path === from.path) entry.path = to.path;
      else if (entry.path.startsWith(`${from.path}/`))
        entry.path = to.path + entry.path.slice(from.path.length);
    }
    this.publish();
  }

  /** An entry was trashed: its documents (a folder's too) are no longer sources. */
  dropped(locator: string): void {
    const { vaultId, path } = parseLocator(locator);
    if (vaultId !== this.getSnapshot().vaultId) return;
    for (const [handle, entry] of this.entries) {
      if (entry.path === path || entry.path.startsWith(`${path}/`)) this.entries.delete(handle);
    }
    this.publish();
  }

  /** The Vault closed: every handle is gone. */
  closed(): void {
    if (this.getSnapshot().vaultId === null) return;
    this.entries = new Map();
    this.set({ vaultId: null, scope: this.getSnapshot().scope, offers: [] });
  }

  /** The attachable source behind a handle, or null when the handle is unknown. */
  source(handle: string): WispSource | null {
    const entry = this.entries.get(handle);
    const vaultId = this.getSnapshot().vaultId;
    if (entry === undefined) return null;
    return {
      sourceId: handle,
      name: titleForPath(entry.path),
      vaultId,
      attest: () => this.attest(handle),
      read: () => this.read(handle),
    };
  }

  /** Confirms a handle: the first time it remembers the document's identity. */
  attest(handle: string): Promise<boolean> {
    const entry = this.entries.get(handle);
    if (entry === undefined) return Promise.resolve(false);
    if (entry.attestation === null) {
      const attestation = this.read(handle).then(
        (read) => read.status === "evidence" || read.status === "private",
      );
      entry.attestation = attestation;
      // A failed confirmation may be tried again.
      void attestation.then((ok) => {
        if (!ok && entry.attestation === attestation) entry.attestation = null;
      });
    }
    return entry.attestation;
  }

  /** The evidence behind a handle, or why there is none. */
  async read(handle: string): Promise<SourceRead> {
    const scope = this.getSnapshot().scope;
    const vaultId = this.getSnapshot().vaultId;
    const entry = this.entries.get(handle);
    if (entry === undefined || vaultId === null) return { status: "missing" };
    if (entry.mark !== null) return { status: reasonOf(entry.mark) };
    let document: DocumentRead;
    try {
      document = await this.reader.readDocument(vaultId, entry.path);
    } catch (error) {
      const gone = error instanceof VaultOperationError && error.code === "not_found";
      return { status: gone ? "missing" : "unreadable" };
    }
    if (scope !== this.getSnapshot().scope || this.entries.get(handle) !== entry)
      return { status: "missing" };
    const mark = this.prove(entry, document);
    if (mark !== null) {
      entry.mark = mark;
      return { status: reasonOf(mark) };
    }
    entry.privateSeen = containsPrivateText(document.content);
    if (entry.privateSeen) return { status: "private" };
    const evidence: Evidence = {
      sourceId: handle,
      name: titleForPath(entry.path),
      revision: document.contentHash,
      text: document.content,
      permitted: () =>
        this.entries.get(handle) === entry && entry.mark === null && !entry.privateSeen,
    };
    return { status: "evidence", evidence };
  }

  private prove(entry: Entry, document: DocumentRead): Entry["mark"] {
    const seen: Identity = { tavoId: document.tavoId, contentHash: document.contentHash };
    const known = entry.identity;
    if (known === null) {
      entry.identity = seen;
      return null;
    }
    if (known.tavoId !== null) {
      if (seen.tavoId === known.tavoId) return null;
      return seen.tavoId === null ? "unproven" : "different_document";
    }
    return seen.tavoId === null && seen.contentHash === known.contentHash ? null : "unproven";
  }

  private openScope(vaultId: string): void {
    this.entries = new Map();
    this.counter = 0;
    this.set({ vaultId, scope: this.getSnapshot().scope + 1, offers: [] });
  }

  private publish(): void {
    const vaultId = this.getSnapshot().vaultId;
    const offers = [...this.entries.values()]
      .sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0))
      .map((entry) => ({ sourceId: entry.handle, name: titleForPath(entry.path) }));
    this.set({ vaultId, scope: this.getSnapshot().scope, offers });
  }

  /** The locator of a handle's document, for the surfaces that open it. */
  locatorOf(handle: string): string | null {
    const entry = this.entries.get(handle);
    const vaultId = this.getSnapshot().vaultId;
    return entry === undefined || vaultId === null ? null : formatLocator(vaultId, entry.path);
  }
}

function reasonOf(mark: NonNullable<Entry["mark"]>): "missing" | "ambiguous" {
  return mark === "different_document" ? "missing" : "ambiguous";
}
