// Shared pieces of the sync unit tests: a Vault state the tests open and close by hand, and
// the engine's answers as the wire carries them.

import { Observable } from "../shell/observable";
import type { VaultSnapshot } from "../vault/vault-state";

export class TestVault extends Observable<VaultSnapshot> {
  constructor(vaultId: string | null = "v1") {
    super(TestVault.snapshot(vaultId));
  }

  static snapshot(vaultId: string | null): VaultSnapshot {
    const vault =
      vaultId === null
        ? { phase: "closed" as const }
        : {
            phase: "open" as const,
            descriptor: { vaultId, name: vaultId, root: `/tmp/${vaultId}` },
            origin: "opened",
            recovery: { status: "checked" as const, report: null },
            retrying: false,
          };
    return { vault } as unknown as VaultSnapshot;
  }

  open(vaultId: string | null): void {
    this.set(TestVault.snapshot(vaultId));
  }
}

export function wireStatus(vaultId: string, change: Record<string, unknown> = {}) {
  return {
    vaultId,
    configured: true,
    enabled: true,
    paused: false,
    phase: "idle",
    lastSyncedAt: 1_700_000_000_000,
    progress: null,
    retryAt: null,
    attention: [],
    ...change,
  };
}

export function wireSetup(change: Record<string, unknown> = {}) {
  return {
    configured: false,
    serverAddress: "",
    userName: "",
    remoteFolder: "",
    deviceName: "",
    intervalMinutes: 15,
    enabled: false,
    paused: false,
    passwordKept: "none",
    defaultDeviceName: "desk",
    ...change,
  };
}

/** Lets every promise that is already settled run its callbacks. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
}
