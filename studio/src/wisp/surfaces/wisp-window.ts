// The Wisp conversations of one Studio window: the Wisp tab's, kept in the open Vault's threads,
// and the right panel's, kept nowhere. They live as long as the window, so an answer goes on
// arriving while its surface is out of sight. Both follow the open Vault: a question grounded in
// another Vault stops, sources of another Vault are taken off, and the tab's conversation moves
// to the new Vault's threads.

import type { CommandCall } from "../../shell/native-services";
import { Observable, type ReadableStore } from "../../shell/observable";
import type { HandoverItem } from "../../shell/studio-services";
import { tryParseLocator } from "../../vault/locator";
import type { VaultSnapshot } from "../../vault/vault-state";
import { readThreads } from "../../vault/wire";
import { WispConversation } from "../conversation/conversation";
import { wispRoute } from "../model/route-store";
import type { AnswerSource } from "../responder/answer-port";
import { clearHandoverOnRegistryChange } from "../sources/handover-reset";
import { selectionSource } from "../sources/selection-source";
import { VaultThreadStore, type ThreadCommands } from "../threads/vault-thread-store";
import type { DeferredSources } from "./deferred-sources";
import { SourceAttachments } from "./source-attachments";
import type { SourceCatalog } from "./source-catalog";
import { openVaultId, VaultCatalog } from "./vault-catalog";

export function threadCommands(call: CommandCall): ThreadCommands {
  return {
    async writeThread(vaultId, threadId, json) {
      await call("vault_write_thread", { vaultId, threadId, json });
    },
    async listThreads(vaultId) {
      return readThreads(await call("vault_list_threads", { vaultId }));
    },
    async deleteThread(vaultId, threadId) {
      await call("vault_delete_thread", { vaultId, threadId });
    },
  };
}

/** The selection handed over from the editor, as an excerpt source (never Private text). */
export function handedSource(item: HandoverItem, openVault: string | null) {
  const origin = item.origin;
  if (origin === undefined) return null;
  const locator = item.sourceLocator === undefined ? null : tryParseLocator(item.sourceLocator);
  return selectionSource({
    vaultId: locator?.vaultId ?? openVault,
    documentName: origin.documentName,
    documentId: origin.documentId,
    revision: String(origin.revision),
    from: origin.from,
    to: origin.to,
    fromLine: origin.fromLine,
    toLine: origin.toLine,
    text: item.text,
    touchesPrivate: false,
    ...(item.stillShareable !== undefined ? { stillShareable: item.stillShareable } : {}),
  });
}

export interface WispWindowServices {
  readonly vault: ReadableStore<VaultSnapshot>;
  readonly call: CommandCall;
  readonly handover: ReadableStore<HandoverItem | null> & { take(): HandoverItem | null };
  readonly sources?: DeferredSources;
  /** The route chosen in Settings; the window's own route when not given. */
  readonly answerers?: AnswerSource;
}

export class WispWindow {
  readonly tab: WispConversation;
  readonly tabSources = new SourceAttachments();
  readonly panel: WispConversation;
  readonly panelSources = new SourceAttachments();
  /** The catalog of the open Vault's documents, once the source registry has loaded. */
  readonly catalog = new (class extends Observable<SourceCatalog | null> {
    provide(catalog: SourceCatalog) {
      this.set(catalog);
    }
  })(null);
  private readonly commands: ThreadCommands;
  private vaultId: string | null = null;
  /** The tab's conversation when its Vault closed, and that Vault. */
  private orphan: { readonly threadId: string | null; readonly vaultId: string } | null = null;

  constructor(private readonly services: WispWindowServices) {
    const answerer = services.answerers ?? wispRoute();
    this.tab = new WispConversation({ answerer });
    this.panel = new WispConversation({ answerer });
    this.commands = threadCommands(services.call);
    services.vault.subscribe(this.followVault);
    services.handover.subscribe(this.takeHandover);
    this.followVault();
    this.takeHandover();
    void services.sources?.registry().then(
      (registry) => {
        // A selection still waiting belongs to the Vault it came from.
        clearHandoverOnRegistryChange(registry, services.handover);
        this.catalog.provide(new VaultCatalog(services.vault, registry));
      },
      () => undefined,
    );
  }

  private readonly followVault = (): void => {
    const vaultId = openVaultId(this.services.vault.getSnapshot());
    if (vaultId === this.vaultId) return;
    const previous = this.vaultId;
    this.vaultId = vaultId;
    for (const conversation of [this.tab, this.panel]) conversation.vaultChanged(vaultId);
    for (const attachments of [this.tabSources, this.panelSources]) {
      attachments.retain((source) => source.vaultId === vaultId);
    }
    if (vaultId === null) {
      if (previous !== null) this.orphan = { threadId: this.tab.state.threadId, vaultId: previous };
      void this.tab.setStore(null);
      return;
    }
    // A conversation kept in another Vault is not carried into this one.
    const orphan = this.orphan;
    this.orphan = null;
    const fromElsewhere =
      (previous !== null && previous !== vaultId) ||
      (orphan !== null &&
        orphan.vaultId !== vaultId &&
        orphan.threadId === this.tab.state.threadId);
    if (fromElsewhere && this.tab.state.turns.length > 0) this.tab.newConversation();
    void this.tab.setStore(new VaultThreadStore(this.commands, vaultId));
  };

  private readonly takeHandover = (): void => {
    if (this.services.handover.getSnapshot() === null) return;
    const item = this.services.handover.take();
    if (item === null) return;
    const source = handedSource(item, this.vaultId);
    if (source !== null) void this.panelSources.attach(source);
  };
}

const windows = new WeakMap<object, WispWindow>();

/** The window's Wisp conversations, made the first time a Wisp surface is shown. */
export function wispWindowFor(services: WispWindowServices): WispWindow {
  let found = windows.get(services.vault);
  if (found === undefined) {
    found = new WispWindow(services);
    windows.set(services.vault, found);
  }
  return found;
}
