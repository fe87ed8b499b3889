// Measures, in the page itself, the time from a scan answer to the first paint of the Library
// that shows it: reading the answer, indexing it, drawing the page and the frame after. A Vault
// of 500 entries is the baseline a large one is compared with in the same run, so the ratio
// means something on a busy machine. Real stores run behind a channel that answers from memory.

import { useLayoutEffect } from "react";
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { createImmediateConsent } from "../shell/consent";
import { MemoryStorage, Preferences } from "../shell/preferences";
import { ShellStore } from "../shell/shell-store";
import { useStore } from "../shell/use-store";
import { VaultAdapter } from "../vault/adapter";
import type { Transport } from "../vault/transport";
import { VaultStore } from "../vault/vault-store";
import { LibraryView } from "./library-page";

export interface LibraryPaintMeasure {
  readonly entries: number;
  readonly samples: number;
  readonly medianMs: number;
  readonly meanMs: number;
  /** Entries drawn on the first paint (the Library shows 500 at a time). */
  readonly drawn: number;
}

export interface LibraryPaintComparison {
  readonly small: LibraryPaintMeasure;
  readonly large: LibraryPaintMeasure;
  /** large.medianMs / small.medianMs */
  readonly ratio: number;
}

export interface LibraryPaintOptions {
  readonly smallEntries?: number;
  readonly largeEntries?: number;
  readonly samples?: number;
  /** Sub-folders of the root the files are spread over; 0 puts everything in the root. */
  readonly folders?: number;
}

const vaultId = "0190a000-0000-7000-8000-000000000000";

/** A scan answer as the program sends it: `folders` folders, then files spread over them. */
export function benchScan(entries: number, folders = 0): Record<string, unknown> {
  const list: Record<string, unknown>[] = [];
  const folderCount = Math.min(folders, entries);
  for (let f = 0; f < folderCount; f += 1) {
    const name = `Folder ${String(f).padStart(4, "0")}`;
    list.push({ path: name, name, kind: "folder", byteSize: 0, modifiedAt: 1_700_000_000_000 });
  }
  for (let i = 0; list.length < entries; i += 1) {
    const name = `Note ${String(i).padStart(6, "0")}.md`;
    const folder = folderCount === 0 ? "" : `Folder ${String(i % folderCount).padStart(4, "0")}/`;
    list.push({
      path: `${folder}${name}`,
      name,
      kind: i % 10 === 9 ? "image" : "markdown",
      byteSize: 1024 + i,
      modifiedAt: 1_700_000_000_000 + i * 1000,
    });
  }
  return { vaultId, entries: list, truncated: false };
}

function memoryTransport(scan: Record<string, unknown>, answered: (at: number) => void): Transport {
  const answers: Record<string, () => unknown> = {
    vault_open: () => ({
      descriptor: { vaultId, root: "/bench/Vault", name: "Vault" },
      origin: "opened",
    }),
    vault_scan: () => {
      answered(performance.now());
      return scan;
    },
    vault_close: () => null,
  };
  return {
    available: true,
    invoke: async (command) => {
      const answer = answers[command];
      if (answer === undefined) throw new Error(`not answered here: ${command}`);
      return answer();
    },
    listen: () => () => {},
  };
}

/** Resolves after the frame that follows the commit has been painted. */
function afterPaint(): Promise<number> {
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
      // The frame's paint comes after its animation callbacks; a task posted now runs after it.
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(null);
    }),
  );
}

function PaintProbe({ vault, onReady }: { vault: VaultStore; onReady: () => void }) {
  const { contents } = useStore(vault);
  useLayoutEffect(() => {
    if (contents.status === "ready") onReady();
  }, [contents, onReady]);
  return null;
}

async function measureOnce(
  entries: number,
  folders: number,
): Promise<{ ms: number; drawn: number }> {
  const host = document.createElement("div");
  host.style.cssText =
    "position:fixed;inset:0;overflow:auto;z-index:1000;opacity:0.01;pointer-events:none";
  document.body.append(host);
  const root = createRoot(host);
  try {
    const scan = benchScan(entries, folders);
    let answeredAt = 0;
    let painted!: Promise<number>;
    const ready = new Promise<void>((resolve) => {
      let seen = false;
      const onReady = () => {
        if (seen) return;
        seen = true;
        painted = afterPaint();
        resolve();
      };
      const preferences = new Preferences(new MemoryStorage());
      const shell = new ShellStore({ preferences, consent: createImmediateConsent() });
      const vault = new VaultStore({
        adapter: new VaultAdapter(memoryTransport(scan, (at) => (answeredAt = at))),
        preferences,
        recoveryCheck: async () => [],
      });
      vault.setWorkspace(shell);
      flushSync(() =>
        root.render(
          <>
            <LibraryView vault={vault} shell={shell} />
            <PaintProbe vault={vault} onReady={onReady} />
          </>,
        ),
      );
      void vault.openRoot("/bench/Vault");
    });
    await ready;
    const end = await painted;
    return { ms: end - answeredAt, drawn: host.querySelectorAll(".library-item").length };
  } finally {
    root.unmount();
    host.remove();
  }
}

async function measure(
  entries: number,
  samples: number,
  folders: number,
): Promise<LibraryPaintMeasure> {
  const times: number[] = [];
  let drawn = 0;
  for (let i = 0; i < samples; i += 1) {
    const run = await measureOnce(entries, folders);
    times.push(run.ms);
    drawn = run.drawn;
  }
  const sorted = [...times].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  const medianMs = sorted.length % 2 === 1 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
  const meanMs = times.reduce((sum, t) => sum + t, 0) / times.length;
  return { entries, samples, medianMs, meanMs, drawn };
}

export async function measureLibraryFirstPaint(
  options: LibraryPaintOptions = {},
): Promise<LibraryPaintComparison> {
  const samples = Math.max(1, options.samples ?? 5);
  const folders = Math.max(0, options.folders ?? 0);
  // One unmeasured run warms the code paths, so the first measured size is not charged for it.
  await measureOnce(options.smallEntries ?? 500, folders);
  const small = await measure(options.smallEntries ?? 500, samples, folders);
  const large = await measure(options.largeEntries ?? 50_000, samples, folders);
  return { small, large, ratio: large.medianMs / small.medianMs };
}
