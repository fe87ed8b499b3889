import { describe, expect, it } from "vitest";
import { Observable } from "../../shell/observable";
import { WispHandover } from "../../shell/studio-services";
import type { VaultSnapshot } from "../../vault/vault-state";
import { serialiseThread, type WispThread } from "../threads/thread-format";
import { WispWindow } from "./wisp-window";

class FakeVault extends Observable<VaultSnapshot> {
  constructor() {
    super(FakeVault.with(null));
  }

  static with(vaultId: string | null): VaultSnapshot {
    const vault =
      vaultId === null ? { phase: "closed" } : { phase: "open", descriptor: { vaultId } };
    return { vault } as unknown as VaultSnapshot;
  }

  open(vaultId: string | null) {
    this.set(FakeVault.with(vaultId));
  }
}

const at = (minute: number) => `2026-12-14T02:${String(minute).padStart(2, "0")}:00Z`;

function thread(threadId: string, minute: number, question: string | null): WispThread {
  const turns =
    question === null
      ? []
      : [
          { id: `${threadId}-you`, role: "user" as const, lines: [question], at: at(minute) },
          {
            id: `${threadId}-wisp`,
            role: "wisp" as const,
            lines: ["An answer."],
            at: at(minute),
            outcome: "complete" as const,
          },
        ];
  return {
    schemaVersion: 1,
    threadId,
    title: question ?? "Untitled conversation",
    createdAt: at(minute),
    updatedAt: at(minute),
    turns,
  };
}

/** The thread commands of a core holding `threads` per Vault. */
function fakeCore(threads: Record<string, readonly WispThread[]>) {
  const writes: Array<{ vaultId: string; threadId: string }> = [];
  const call = async (command: string, args: Record<string, unknown> = {}) => {
    const vaultId = String(args["vaultId"]);
    if (command === "vault_list_threads") {
      return (threads[vaultId] ?? []).map((t) => ({
        threadId: t.threadId,
        json: serialiseThread(t),
      }));
    }
    if (command === "vault_write_thread") {
      writes.push({ vaultId, threadId: String(args["threadId"]) });
      return null;
    }
    throw new Error(`unexpected ${command}`);
  };
  return { call, writes };
}

async function settled(wisp: WispWindow) {
  await wisp.tab.settled();
  await wisp.panel.settled();
}

describe("the Wisp tab's conversation across Vaults", () => {
  it("resumes the newest thread that has turns when a Vault opens", async () => {
    const vault = new FakeVault();
    const core = fakeCore({
      a: [
        thread("t-old", 1, "Old question"),
        thread("t-empty", 9, null),
        thread("t-new", 5, "New question"),
      ],
    });
    const wisp = new WispWindow({ vault, call: core.call, handover: new WispHandover() });
    expect(wisp.tab.state.storeNotice).toBe("not_kept");
    vault.open("a");
    await settled(wisp);
    expect(wisp.tab.state.threadId).toBe("t-new");
    expect(wisp.tab.state.storeNotice).toBeNull();
  });

  it("keeps a conversation on screen when its Vault closes, and leaves it behind for another", async () => {
    const vault = new FakeVault();
    const core = fakeCore({ a: [thread("t-a", 1, "In A")], b: [thread("t-b", 2, "In B")] });
    const wisp = new WispWindow({ vault, call: core.call, handover: new WispHandover() });
    vault.open("a");
    await settled(wisp);
    vault.open(null);
    expect(wisp.tab.state.threadId).toBe("t-a");
    expect(wisp.tab.state.storeNotice).toBe("no_longer_saved");
    vault.open("b");
    await settled(wisp);
    expect(wisp.tab.state.threadId).toBe("t-b");
  });

  it.each([
    ["reopening the same Vault", ["a", null, "a"], "t-a"],
    ["switching straight to another Vault", ["a", "b"], "t-b"],
  ])("after %s shows that Vault's conversation", async (_name, steps, shown) => {
    const vault = new FakeVault();
    const core = fakeCore({ a: [thread("t-a", 1, "In A")], b: [thread("t-b", 2, "In B")] });
    const wisp = new WispWindow({ vault, call: core.call, handover: new WispHandover() });
    for (const step of steps) {
      vault.open(step);
      await settled(wisp);
    }
    expect(wisp.tab.state.threadId).toBe(shown);
  });

  it("keeps a conversation begun without a Vault on screen, and out of the Vault that opens", async () => {
    const vault = new FakeVault();
    const core = fakeCore({ a: [thread("t-a", 1, "In A")] });
    const wisp = new WispWindow({ vault, call: core.call, handover: new WispHandover() });
    wisp.tab.ask("Asked early");
    wisp.tab.stop();
    const early = wisp.tab.state.threadId;
    expect(wisp.tab.state.storeNotice).toBe("not_kept");
    vault.open("a");
    await settled(wisp);
    expect(wisp.tab.state.threadId).toBe(early);
    wisp.tab.ask("Asked later");
    wisp.tab.stop();
    await settled(wisp);
    expect(core.writes).toEqual([]);
    expect(wisp.tab.state.storeNotice).toBe("not_kept");
  });
});

describe("a selection handed over from the editor", () => {
  const origin = {
    documentName: "Letter",
    documentId: "doc-1",
    revision: 4,
    from: 10,
    to: 42,
    fromLine: 2,
    toLine: 4,
  };

  it("arrives in the panel as an excerpt source named by its lines", async () => {
    const vault = new FakeVault();
    vault.open("a");
    const handover = new WispHandover();
    const wisp = new WispWindow({ vault, call: fakeCore({}).call, handover });
    handover.offer({ text: "Chosen words", sourceLocator: "a:letter.md", origin });
    expect(handover.getSnapshot()).toBeNull();
    const [source] = wisp.panelSources.sources();
    expect(source).toMatchObject({ name: "Letter (lines 2–4)", vaultId: "a" });
    expect(source!.sourceId).toMatch(/^excerpt-\d+$/);
    const read = await source!.read();
    expect(read).toMatchObject({
      status: "evidence",
      evidence: { text: "Chosen words", revision: "sel-doc-1-4-10-42" },
    });
    expect(wisp.tabSources.sources()).toEqual([]);
  });

  it("is taken when the panel first appears after the hand-over", () => {
    const vault = new FakeVault();
    const handover = new WispHandover();
    handover.offer({ text: "Early", origin: { ...origin, toLine: 2 } });
    const wisp = new WispWindow({ vault, call: fakeCore({}).call, handover });
    expect(wisp.panelSources.sources().map((s) => s.name)).toEqual(["Letter (line 2)"]);
  });

  it.each([
    ["without a place in a document", { text: "Loose text" }],
    ["holding a Private marker", { text: "a <!--tavo:private:v1:start-->b", origin }],
  ])("attaches nothing for a hand-over %s", (_name, item) => {
    const handover = new WispHandover();
    const wisp = new WispWindow({ vault: new FakeVault(), call: fakeCore({}).call, handover });
    handover.offer(item);
    expect(wisp.panelSources.sources()).toEqual([]);
  });

  it("is taken off when another Vault opens", () => {
    const vault = new FakeVault();
    vault.open("a");
    const handover = new WispHandover();
    const wisp = new WispWindow({ vault, call: fakeCore({}).call, handover });
    handover.offer({ text: "Words", sourceLocator: "a:letter.md", origin });
    vault.open("b");
    expect(wisp.panelSources.sources()).toEqual([]);
  });
});
