import { describe, expect, it } from "vitest";
import type { WispSource } from "../sources/source";
import { SourceAttachments } from "./source-attachments";

/** A source whose attestation answers when the test says so. */
function pendingSource(name: string) {
  let answer: (confirmed: boolean) => void = () => undefined;
  const source: WispSource = {
    sourceId: `id-${name}`,
    name,
    vaultId: "v1",
    attest: () => new Promise<boolean>((resolve) => (answer = resolve)),
    read: () => Promise.resolve({ status: "missing" }),
  };
  return { source, answer: (confirmed: boolean) => answer(confirmed) };
}

const shown = (attachments: SourceAttachments) =>
  attachments.getSnapshot().attached.map((entry) => [entry.source.name, entry.confirming]);

describe("attaching sources", () => {
  it("shows a source as being confirmed until its attestation answers", async () => {
    const attachments = new SourceAttachments();
    const a = pendingSource("Chapter one");
    const attached = attachments.attach(a.source);
    expect(shown(attachments)).toEqual([["Chapter one", true]]);
    a.answer(true);
    await attached;
    expect(shown(attachments)).toEqual([["Chapter one", false]]);
    expect(attachments.getSnapshot().failure).toBeNull();
  });

  it.each([
    [["Notes"], "Wisp could not confirm Notes, so it was not added. You can try again."],
    [
      ["Notes", "Plan"],
      "Wisp could not confirm Notes and Plan, so they were not added. You can try again.",
    ],
  ])("takes off sources that cannot be confirmed and names them: %j", async (names, sentence) => {
    const attachments = new SourceAttachments();
    const kept = pendingSource("Kept");
    const failing = names.map(pendingSource);
    const waits = [kept, ...failing].map((entry) => attachments.attach(entry.source));
    kept.answer(true);
    for (const entry of failing) entry.answer(false);
    await Promise.all(waits);
    expect(shown(attachments)).toEqual([["Kept", false]]);
    expect(attachments.getSnapshot().failure).toBe(sentence);
  });

  it("treats an attestation that throws as unconfirmed", async () => {
    const attachments = new SourceAttachments();
    const source: WispSource = {
      ...pendingSource("Broken").source,
      attest: () => Promise.reject(new Error("unreadable")),
    };
    await attachments.attach(source);
    expect(shown(attachments)).toEqual([]);
    expect(attachments.getSnapshot().failure).toMatch(/^Wisp could not confirm Broken,/);
  });

  it("attaches a source once, and forgets the failure sentence on the next attach", async () => {
    const attachments = new SourceAttachments();
    const bad = pendingSource("Bad");
    const waiting = attachments.attach(bad.source);
    bad.answer(false);
    await waiting;
    const good = pendingSource("Good");
    void attachments.attach(good.source);
    void attachments.attach(good.source);
    expect(shown(attachments)).toEqual([["Good", true]]);
    expect(attachments.getSnapshot().failure).toBeNull();
  });

  it("drops the answer of an attestation for sources cleared meanwhile", async () => {
    const attachments = new SourceAttachments();
    const late = pendingSource("Late");
    const waiting = attachments.attach(late.source);
    attachments.clear();
    late.answer(false);
    await waiting;
    expect(attachments.getSnapshot()).toEqual({ attached: [], failure: null });
  });

  it("keeps only the sources of the Vault that is open", () => {
    const attachments = new SourceAttachments();
    const here = pendingSource("Here").source;
    const there = { ...pendingSource("There").source, vaultId: "v2" };
    void attachments.attach(here);
    void attachments.attach(there);
    attachments.retain((source) => source.vaultId === "v1");
    expect(attachments.sources()).toEqual([here]);
  });
});
