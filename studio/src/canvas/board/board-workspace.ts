// The boards the window's tabs show, one model per buffer key (kept in line with the tabs and
// the consent step by the tab models). Unsaved boards drawn while no Vault was open are stored
// as soon as one opens.

import type { ConsentCoordinatorStore } from "../../editing/consent-coordinator";
import type { SessionRegistry } from "../../editing/session-registry";
import { TabModels } from "../../editing/tab-models";
import { tabSessionHost } from "../../editing/tab-session-host";
import { Observable } from "../../shell/observable";
import type { ShellStore } from "../../shell/shell-store";
import type { TabEntry } from "../../shell/shell-state";
import type { VaultAdapter } from "../../vault/adapter";
import type { VaultStore } from "../../vault/vault-store";
import { BoardModel } from "./board-model";

export const boardKind = "canvas";

export interface BoardWorkspaceOptions {
  readonly shell: ShellStore;
  readonly vault: VaultStore;
  readonly adapter: VaultAdapter;
  readonly registry: SessionRegistry;
  readonly consent: ConsentCoordinatorStore;
}

export class BoardWorkspace extends Observable<number> {
  private readonly models: TabModels<BoardModel>;
  private version = 0;

  constructor(private readonly options: BoardWorkspaceOptions) {
    super(0);
    this.models = new TabModels({
      ...options,
      kind: boardKind,
      create: (resourceId, entry) => this.create(resourceId, entry),
    });
    this.sync();
    options.shell.subscribe(() => this.sync());
    options.vault.subscribe(() => this.models.followVault());
  }

  model(resourceId: string): BoardModel | undefined {
    return this.models.get(resourceId);
  }

  activeModel(): BoardModel | undefined {
    return this.models.active();
  }

  private create(resourceId: string, entry: TabEntry): BoardModel {
    const model: BoardModel = new BoardModel(
      tabSessionHost(
        this.options,
        resourceId,
        () => this.models.openVaultId(),
        () => this.activeModel() === model,
      ),
      { locator: entry.locator, draftFolder: entry.draftFolder },
    );
    return model;
  }

  private sync(): void {
    if (this.models.sync()) this.set(++this.version);
  }

  /** True while some unsaved board holds cards that have nowhere to go yet. */
  holdsUnstoredBoards(): boolean {
    return [...this.models.values()].some((model) => model.holdsUnstoredBoard);
  }
}
