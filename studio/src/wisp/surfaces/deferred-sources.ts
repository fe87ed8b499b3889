// The Vault store tells Wisp's source registry which documents exist from its first scan on, but
// the registry is only needed once a Wisp surface is shown. This stand-in is what the Vault store
// holds from start-up: it keeps what it was told until the registry is loaded, then hands it
// over and forwards everything after. Before the registry exists no handle has been given out, so
// only the latest complete scan and the moves reported after it matter.

import type { WispSources } from "../../vault/vault-state";
import type { DocumentReader, SourceRegistry } from "../sources/source-registry";

type Told =
  | {
      readonly kind: "scan";
      readonly vaultId: string;
      readonly locators: readonly string[];
      readonly complete: boolean;
    }
  | { readonly kind: "move"; readonly from: string; readonly to: string }
  | { readonly kind: "drop"; readonly locator: string };

export class DeferredSources implements WispSources {
  private told: Told[] = [];
  private loaded: SourceRegistry | null = null;
  private loading: Promise<SourceRegistry> | null = null;

  constructor(private readonly reader: DocumentReader) {}

  existingMarkdown(vaultId: string, locators: readonly string[], complete = true): void {
    if (this.loaded !== null) return this.loaded.existingMarkdown(vaultId, locators, complete);
    this.told = [{ kind: "scan", vaultId, locators, complete }];
  }

  dropped(locator: string): void {
    if (this.loaded !== null) return this.loaded.dropped(locator);
    if (this.told.length > 0) this.told.push({ kind: "drop", locator });
  }

  relocate(fromLocator: string, toLocator: string): void {
    if (this.loaded !== null) return this.loaded.relocate(fromLocator, toLocator);
    if (this.told.length > 0) this.told.push({ kind: "move", from: fromLocator, to: toLocator });
  }

  /** The registry, loaded on first use with everything it was told so far. */
  registry(): Promise<SourceRegistry> {
    this.loading ??= import("../sources/source-registry").then(({ SourceRegistry }) => {
      const registry = new SourceRegistry(this.reader);
      for (const told of this.told) {
        if (told.kind === "scan")
          registry.existingMarkdown(told.vaultId, told.locators, told.complete);
        else if (told.kind === "move") registry.relocate(told.from, told.to);
        else registry.dropped(told.locator);
      }
      this.told = [];
      this.loaded = registry;
      return registry;
    });
    // A failed load is tried again the next time a surface asks.
    this.loading.catch(() => {
      this.loading = null;
    });
    return this.loading;
  }
}
