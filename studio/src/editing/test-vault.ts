// A Vault simulated in memory behind the test transport, for the editing tests: documents with
// content hashes, saves checked against the expected hash, recovery drafts, new documents with
// an identity, recovery findings, and the change event. Any command can be made to fail or wait.

import { VaultAdapter } from "../vault/adapter";
import { VaultChangeEvents } from "../vault/change-events";
import { TestTransport } from "../vault/test-transport";
import type { RecoveryOutcome } from "../vault/wire";

export const identityBlock = (id: string) => `---\ntavo_id: ${id}\n---\n\n`;

/** Content hashes that show their text, so failures read plainly. */
export const hashOf = (text: string) => `sha256:<${text}>`;

interface StoredDraft {
  relativePath: string;
  tavoId?: string;
  baseContentHash: string;
  markdown: string;
}

export class TestVault {
  readonly transport = new TestTransport();
  readonly adapter = new VaultAdapter(this.transport);
  readonly changes = new VaultChangeEvents(this.transport);
  readonly files = new Map<string, string>();
  readonly drafts = new Map<string, StoredDraft>();
  findings: { relativePath: string; outcome: RecoveryOutcome; operationId: string }[] = [];
  private readonly failures = new Map<string, (args: Record<string, unknown>) => unknown>();
  private readonly holds = new Map<string, Promise<void>>();
  private identities = 0;

  constructor(readonly vaultId = "v1") {
    const t = this.transport;
    const handle = (command: string, run: (args: Record<string, unknown>) => unknown) =>
      t.on(command, async (args) => {
        const hold = this.holds.get(command);
        if (hold !== undefined) await hold;
        const failure = this.failures.get(command);
        if (failure !== undefined) throw failure(args);
        return run(args);
      });
    handle("vault_read_document", (a) => {
      const path = String(a["path"]);
      const content = this.existing(path);
      const match = /^---\ntavo_id: (\S+)\n/.exec(content);
      return {
        vaultId: this.vaultId,
        tavoId: match?.[1] ?? null,
        relativePath: path,
        content,
        contentHash: hashOf(content),
        modifiedAt: 1,
        byteSize: content.length,
      };
    });
    handle("vault_document_status", (a) => {
      const content = this.files.get(String(a["path"]));
      return {
        vaultId: this.vaultId,
        relativePath: a["path"],
        exists: content !== undefined,
        contentHash: content === undefined ? null : hashOf(content),
      };
    });
    handle("vault_save_document", (a) => {
      const input = a["input"] as Record<string, string>;
      const path = input["relativePath"]!;
      const current = this.existing(path);
      if (hashOf(current) !== input["expectedBaseHash"]) throw { code: "external_modification" };
      this.files.set(path, input["markdown"]!);
      return {
        vaultId: this.vaultId,
        tavoId: null,
        relativePath: path,
        contentHash: hashOf(input["markdown"]!),
        modifiedAt: 2,
        byteSize: 1,
        operationId: input["operationId"],
      };
    });
    handle("vault_create_document", (a) => {
      const path = String(a["path"]);
      if (this.files.has(path)) throw { code: "already_exists", detail: "taken", path };
      const contents = a["contents"];
      const body = typeof contents === "string" ? contents : "# Untitled\n";
      this.identities += 1;
      this.files.set(path, identityBlock(`doc_${this.identities}`) + body);
      return { path, name: path.split("/").pop(), kind: "markdown", byteSize: 1, modifiedAt: 1 };
    });
    handle("vault_write_recovery_draft", (a) => {
      const draft: StoredDraft = {
        relativePath: String(a["path"]),
        ...(typeof a["tavoId"] === "string" ? { tavoId: a["tavoId"] } : {}),
        baseContentHash: String(a["baseContentHash"]),
        markdown: String(a["markdown"]),
      };
      this.drafts.set(draft.relativePath, draft);
      return this.draftRecord(draft);
    });
    handle("vault_list_recovery_drafts", () =>
      [...this.drafts.values()]
        .sort((x, y) => (x.relativePath < y.relativePath ? -1 : 1))
        .map((d) => this.draftRecord(d)),
    );
    handle("vault_discard_recovery_draft", (a) => {
      this.drafts.delete(String(a["path"]));
      return null;
    });
    handle("vault_recover", () => ({
      vaultId: this.vaultId,
      findings: this.findings.map((f) => ({ ...f, previousStateBytes: 1 })),
      resolved: 0,
      requiresAttention: this.findings.length,
    }));
  }

  private existing(path: string): string {
    const content = this.files.get(path);
    if (content === undefined) throw { code: "not_found", detail: "The document is gone.", path };
    return content;
  }

  private draftRecord(d: StoredDraft) {
    return {
      schemaVersion: 1,
      vaultId: this.vaultId,
      ...d,
      recoveryContentHash: hashOf(d.markdown),
      savedAt: "2026-01-02T03:04:05Z",
    };
  }

  locator(path: string): string {
    return `${this.vaultId}:${path}`;
  }

  /** Someone outside TAVO writes (or, with null, deletes) a file; the watcher reports it. */
  outside(path: string, content: string | null): void {
    if (content === null) this.files.delete(path);
    else this.files.set(path, content);
    this.transport.emit("vault://changed", { vaultId: this.vaultId, paths: [path] });
  }

  /** The next calls of `command` reject with what `failure` builds, until `succeed`. */
  fail(command: string, failure: (args: Record<string, unknown>) => unknown): void {
    this.failures.set(command, failure);
  }

  succeed(command: string): void {
    this.failures.delete(command);
  }

  /** Calls of `command` wait until `hold` settles. */
  hold(command: string, hold: Promise<void> | null): void {
    if (hold === null) this.holds.delete(command);
    else this.holds.set(command, hold);
  }

  count(command: string): number {
    return this.transport.commands().filter((c) => c === command).length;
  }
}
