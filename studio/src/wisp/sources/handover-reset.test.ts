import { describe, expect, it } from "vitest";

import { Observable } from "../../shell/observable";
import { clearHandoverOnVaultChange } from "./handover-reset";

class OpenVault extends Observable<string | null> {
  change(vaultId: string | null) {
    this.set(vaultId);
  }
}

class Waiting {
  item: string | null = "selected words";
  take() {
    const item = this.item;
    this.item = null;
    return item;
  }
}

describe("a hand-over waiting while the open Vault changes", () => {
  it.each([
    ["another Vault opens", "v1", "v2"],
    ["the Vault closes", "v1", null],
    ["a Vault opens where none was", null, "v1"],
  ] as const)("is dropped when %s", (_case, before, after) => {
    const vault = new OpenVault(before);
    const handover = new Waiting();
    clearHandoverOnVaultChange(vault, handover);
    vault.change(after);
    expect(handover.item).toBeNull();
  });

  it("stays while the same Vault stays open, and not after unsubscribing", () => {
    const vault = new OpenVault("v1");
    const handover = new Waiting();
    const stop = clearHandoverOnVaultChange(vault, handover);
    vault.change("v1");
    expect(handover.item).toBe("selected words");
    stop();
    vault.change("v2");
    expect(handover.item).toBe("selected words");
  });
});
