import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { EditorBuffer } from "../editor/editor-buffer";
import { deferred } from "../vault/test-transport";
import { SaveController } from "./save-controller";
import type { DraftWrite, FailureReason, PersistenceSnapshot, SaveOutcome } from "./save-types";

const locator = "vault-1:notes/a.md";
/** Content hashes stand in as readable texts: the hash of "x" is "h:x". */
const hashOf = (text: string) => `h:${text}`;

interface SaveCall {
  readonly at: number;
  readonly text: string;
  readonly expected: string | null;
}

/**
 * A session over a simulated file. Saves follow the real rule: they succeed only when the
 * expected hash is the file's current hash.
 */
function session(initial = "start", options: { recheck?: boolean } = {}) {
  const disk = { text: initial as string | null };
  const digest = () => (disk.text === null ? null : hashOf(disk.text));
  const buffer = { text: initial, revision: 0 };
  const saves: SaveCall[] = [];
  const drafts: (DraftWrite & { at: number })[] = [];
  const discarded: string[] = [];
  let failWith: FailureReason | null = null;
  let holdSave: Promise<void> | null = null;
  let failDrafts = false;
  const saved: PersistenceSnapshot[] = [];

  const controller: SaveController = new SaveController({
    locator,
    documentId: "doc_1",
    baseDigest: hashOf(initial),
    snapshot: () => ({ documentId: "doc_1", text: buffer.text, revision: buffer.revision }),
    onSaved: (snapshot) => saved.push(snapshot),
    recheck: options.recheck ? () => controller.noteExternalChange(digest()) : undefined,
    save: async (_locator, snapshot, expected): Promise<SaveOutcome> => {
      saves.push({ at: Date.now(), text: snapshot.text, expected });
      let outcome: SaveOutcome;
      if (failWith !== null) outcome = { kind: "failed", reason: failWith };
      else if (disk.text === null) outcome = { kind: "failed", reason: "not-found" };
      else if (expected !== digest()) outcome = { kind: "conflict", storedDigest: digest()! };
      else {
        disk.text = snapshot.text;
        outcome = { kind: "saved", digest: hashOf(snapshot.text) };
      }
      // A held save has already replaced the file; only its answer is late.
      if (holdSave !== null) await holdSave;
      return outcome;
    },
    drafts: {
      write: async (draft) => {
        if (failDrafts) throw new Error("disk full");
        drafts.push({ ...draft, at: Date.now() });
        return draft;
      },
      discard: async (path) => {
        discarded.push(path);
      },
    },
  });

  return {
    controller,
    disk,
    saves,
    drafts,
    discarded,
    saved,
    edit(text = "x") {
      buffer.text += text;
      buffer.revision += 1;
      controller.noteChange();
    },
    /** Someone else writes the file (null deletes it) and the watcher reports it. */
    outside(text: string | null) {
      disk.text = text;
      controller.noteExternalChange(digest());
    },
    failSaves(reason: FailureReason | null) {
      failWith = reason;
    },
    holdSaves(hold: Promise<void> | null) {
      holdSave = hold;
    },
    failDraftWrites(fail: boolean) {
      failDrafts = fail;
    },
    get status() {
      return controller.status();
    },
  };
}

const advance = (ms: number) => vi.advanceTimersByTimeAsync(ms);

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});

afterEach(() => {
  vi.useRealTimers();
});

describe("autosave timing", () => {
  it("saves 1500 ms after the last edit and writes a draft 500 ms after it", async () => {
    const s = session();
    s.edit();
    await advance(499);
    expect(s.drafts).toHaveLength(0);
    await advance(1);
    expect(s.drafts.map((d) => d.at)).toEqual([500]);
    expect(s.status.protection).toBe("recovery-only");
    await advance(999);
    expect(s.saves).toHaveLength(0);
    await advance(1);
    expect(s.saves.map((c) => c.at)).toEqual([1500]);
    expect(s.status).toMatchObject({ state: "clean", protection: "saved", checkpointed: false });
    expect(s.discarded).toEqual([locator]);
    expect(s.saved.map((x) => x.text)).toEqual(["startx"]);
  });

  it("saves at least every 8 s and drafts at least every 2 s while the writer keeps typing", async () => {
    const s = session();
    for (let t = 0; t < 20000; t += 100) {
      s.edit();
      await advance(100);
    }
    const gaps = (times: number[]) => times.map((t, i) => t - (i === 0 ? 0 : times[i - 1]!));
    const saveTimes = s.saves.map((c) => c.at);
    const draftTimes = s.drafts.map((d) => d.at);
    expect(saveTimes).toEqual([8000, 16000]);
    // A save covers the text as well as a draft does; between saves drafts keep coming.
    const protectedAt = [...saveTimes, ...draftTimes].sort((a, b) => a - b);
    expect(Math.max(...gaps(protectedAt))).toBeLessThanOrEqual(2000);
    expect(draftTimes.filter((t) => t < 8000)).toEqual([2000, 4000, 6000]);
    expect(s.disk.text).toBe(s.saves[1]!.text);
  });

  it("runs one save at a time and saves the newer text once after a running save", async () => {
    const s = session();
    const hold = deferred<void>();
    s.holdSaves(hold.promise);
    s.edit("a");
    await advance(1500);
    expect(s.status.state).toBe("saving");
    s.edit("b");
    s.edit("c");
    await advance(5000);
    expect(s.saves).toHaveLength(1);
    s.holdSaves(null);
    hold.resolve();
    await advance(0);
    expect(s.saves.map((c) => c.text)).toEqual(["starta", "startabc"]);
    expect(s.saves[1]!.expected).toBe(hashOf("starta"));
    expect(s.status.state).toBe("clean");
  });
});

describe("conflicts with the file on disk", () => {
  it("enters conflict with the disk hash, and Keep my version saves over exactly that hash", async () => {
    const s = session();
    s.disk.text = "changed outside";
    s.edit();
    await advance(1500);
    expect(s.status).toMatchObject({
      state: "conflict",
      conflictDigest: hashOf("changed outside"),
      protection: "recovery-only",
    });
    expect(s.drafts.at(-1)).toMatchObject({ text: "startx", baseDigest: hashOf("start") });
    s.edit();
    await advance(10000);
    expect(s.saves).toHaveLength(1);
    await s.controller.overwriteDiskVersion();
    expect(s.saves.at(-1)).toMatchObject({ expected: hashOf("changed outside"), text: "startxx" });
    expect(s.status).toMatchObject({ state: "clean", conflictDigest: null, protection: "saved" });
    expect(s.disk.text).toBe("startxx");
  });

  it("saves a reviewed text over the disk version the review read, not the older conflict", async () => {
    const s = session();
    s.disk.text = "changed outside";
    s.edit();
    await advance(1500);
    expect(s.status.conflictDigest).toBe(hashOf("changed outside"));
    // The file changed again while the writer compared; the review read the newer version.
    s.disk.text = "changed again";
    await s.controller.overwriteDiskVersion(hashOf("changed again"));
    expect(s.saves.at(-1)).toMatchObject({ expected: hashOf("changed again"), text: "startx" });
    expect(s.status).toMatchObject({ state: "clean", protection: "saved" });
    expect(s.disk.text).toBe("startx");
  });

  it("flags a reload when a clean file changes outside, and clears it when it changes back", async () => {
    const s = session();
    s.outside("edited elsewhere");
    expect(s.status).toMatchObject({ state: "clean", reloadRequired: true });
    s.outside("edited again");
    expect(s.status.reloadRequired).toBe(true);
    s.outside("start");
    expect(s.status).toMatchObject({ state: "clean", reloadRequired: false, protection: "saved" });
    await advance(10000);
    expect(s.saves).toHaveLength(0);
  });

  it("becomes detached with a draft when the file is deleted while dirty, and recovers", async () => {
    const s = session();
    s.edit();
    s.outside(null);
    expect(s.status).toMatchObject({ state: "detached", failure: "not-found" });
    await advance(0);
    expect(s.drafts.at(-1)?.text).toBe("startx");
    expect(s.status.protection).toBe("recovery-only");
    await advance(10000);
    expect(s.saves).toHaveLength(0);
    s.outside("start");
    expect(s.status).toMatchObject({ state: "dirty", failure: null });
    await advance(1500);
    expect(s.status).toMatchObject({ state: "clean", protection: "saved" });
    expect(s.disk.text).toBe("startx");
  });

  it("turns a save into detached when the file vanished before it", async () => {
    const s = session();
    s.disk.text = null;
    s.edit();
    await advance(1500);
    expect(s.status).toMatchObject({ state: "detached", failure: "not-found" });
    expect(s.drafts.at(-1)?.text).toBe("startx");
    expect(s.status.protection).toBe("recovery-only");
  });

  it("takes the disk version: clean, based on its hash, draft discarded", async () => {
    const s = session();
    s.disk.text = "theirs";
    s.edit();
    await advance(1500);
    expect(s.status.state).toBe("conflict");
    s.controller.adoptDiskVersion(hashOf("theirs"));
    await advance(0);
    expect(s.status).toMatchObject({
      state: "clean",
      baseDigest: hashOf("theirs"),
      conflictDigest: null,
      protection: "saved",
      checkpointed: false,
    });
    expect(s.discarded).toContain(locator);
  });

  it("does not mistake its own save for an outside change reported while it ran", async () => {
    const s = session("start", { recheck: true });
    const hold = deferred<void>();
    s.holdSaves(hold.promise);
    s.edit();
    await advance(1500);
    // The watcher saw the rename before the save answered.
    expect(s.disk.text).toBe("startx");
    s.controller.noteExternalChange(hashOf("startx"));
    expect(s.status.state).toBe("saving");
    hold.resolve();
    await advance(0);
    expect(s.status).toMatchObject({ state: "clean", reloadRequired: false, protection: "saved" });
  });

  it("asks again when a digest was read across a save", async () => {
    const s = session("start", { recheck: true });
    const stamp = s.controller.saveStamp;
    s.edit();
    await advance(1500);
    // A digest read before the save, delivered after it, no longer says anything.
    s.controller.noteExternalChange(hashOf("start"), stamp);
    expect(s.status).toMatchObject({ state: "clean", reloadRequired: false });
  });

  it("marks a save invalid when the disk version changed while it ran", async () => {
    const s = session();
    s.disk.text = "theirs";
    s.edit();
    await advance(1500);
    const hold = deferred<void>();
    s.holdSaves(hold.promise);
    const keep = s.controller.overwriteDiskVersion();
    s.controller.adoptDiskVersion(hashOf("theirs"));
    expect(s.status.protection).not.toBe("saved");
    hold.resolve();
    await keep;
    expect(s.status).toMatchObject({ state: "dirty", baseDigest: hashOf("theirs") });
  });
});

describe("failed saves", () => {
  it.each<[FailureReason, number[]]>([
    ["locked", [1500, 2000, 3000, 5000, 9000]],
    ["unavailable", [1500, 2000, 3000, 5000, 9000]],
    ["unknown", [1500, 2000, 3000, 5000, 9000]],
    ["disk-full", [1500]],
    ["permission-denied", [1500]],
  ])("%s is retried at %j and then waits for the next edit", async (reason, times) => {
    const s = session();
    s.failSaves(reason);
    s.edit();
    await advance(60000);
    expect(s.saves.map((c) => c.at)).toEqual(times);
    expect(s.status).toMatchObject({ state: "save-error", failure: reason, hasError: true });
    expect(s.status.protection).toBe("recovery-only");
    s.edit();
    await advance(1500);
    expect(s.saves).toHaveLength(times.length + 1);
  });

  it("resets the retry count after a save succeeds", async () => {
    const s = session();
    s.failSaves("locked");
    s.edit();
    await advance(1500 + 500);
    expect(s.status.retries).toBe(2);
    s.failSaves(null);
    await advance(1000);
    expect(s.status).toMatchObject({ state: "clean", retries: 0, failure: null });
  });

  it("reports an ambiguous buffer as an unknown failure without saving", async () => {
    const s = session();
    const controller = new SaveController({
      locator,
      documentId: "",
      baseDigest: "h:x",
      snapshot: () => null,
      save: async () => ({ kind: "saved", digest: "h:y" }),
      drafts: { write: async () => undefined, discard: async () => undefined },
    });
    controller.noteChange();
    await advance(1500);
    expect(controller.status()).toMatchObject({
      state: "save-error",
      failure: "unknown",
      protection: "unprotected",
    });
    expect(s.saves).toHaveLength(0);
  });
});

describe("recovery drafts", () => {
  it("lowers protection when a draft cannot be written", async () => {
    const s = session();
    s.failDraftWrites(true);
    s.failSaves("disk-full");
    s.edit();
    await advance(2000);
    expect(s.status).toMatchObject({ protection: "unprotected", checkpointed: false });
  });

  it("writes a checkpoint asked for during a discard after the discard", async () => {
    const s = session();
    s.edit();
    await advance(500);
    const discard = s.controller.discardCheckpoint();
    const checkpoint = s.controller.checkpoint();
    await discard;
    await checkpoint;
    expect(s.discarded).toEqual([locator]);
    expect(s.drafts).toHaveLength(2);
    expect(s.status).toMatchObject({ checkpointed: true, protection: "recovery-only" });
  });

  it("keeps a due draft when a flush cannot save (conflict)", async () => {
    const s = session();
    s.disk.text = "theirs";
    s.edit();
    await advance(1500);
    s.edit("more");
    await s.controller.flush();
    expect(s.drafts.at(-1)?.text).toBe("startxmore");
    expect(s.status.protection).toBe("recovery-only");
  });

  it("moves its draft along when the document moves", async () => {
    const s = session();
    s.disk.text = "theirs";
    s.edit();
    await advance(1500);
    s.controller.retarget("vault-1:moved/a.md");
    await advance(0);
    expect(s.discarded).toEqual([locator]);
    expect(s.drafts.at(-1)?.locator).toBe("vault-1:moved/a.md");
    expect(s.status.checkpointed).toBe(true);
  });
});

describe("protecting the latest text", () => {
  it("answers at once when everything is saved", async () => {
    const s = session();
    const answer = await s.controller.protectLatest();
    expect(answer.protection).toBe("saved");
    expect(s.saves).toHaveLength(0);
  });

  it("saves now, and the answer stops being current after the next edit", async () => {
    const s = session();
    s.edit();
    const answer = await s.controller.protectLatest();
    expect(answer.protection).toBe("saved");
    expect(s.saves).toHaveLength(1);
    s.failSaves("disk-full");
    s.edit();
    const second = await s.controller.protectLatest();
    expect(second.protection).toBe("recovery-only");
    expect(s.controller.isProtectionCurrent(second)).toBe(true);
    s.edit();
    expect(s.controller.isProtectionCurrent(second)).toBe(false);
  });

  it("gives its answer after 2000 ms when the save hangs, shared by every caller", async () => {
    const s = session();
    s.holdSaves(new Promise<void>(() => {}));
    s.edit();
    const first = s.controller.protectLatest();
    const second = s.controller.protectLatest();
    expect(second).toBe(first);
    await advance(1999);
    let settled = false;
    void first.then(() => (settled = true));
    await advance(0);
    expect(settled).toBe(false);
    await advance(1);
    expect((await first).protection).toBe("recovery-only");
  });

  it("answers unprotected when the text changed while protecting", async () => {
    const s = session();
    const hold = deferred<void>();
    s.holdSaves(hold.promise);
    s.edit();
    const answer = s.controller.protectLatest();
    s.edit();
    hold.resolve();
    expect((await answer).protection).toBe("unprotected");
  });

  it("protects a clean buffer whose file changed outside with a draft", async () => {
    const s = session();
    s.outside("theirs");
    const answer = await s.controller.protectLatest();
    expect(answer.protection).toBe("recovery-only");
    expect(s.drafts.at(-1)).toMatchObject({ text: "start", baseDigest: hashOf("start") });
  });
});

describe("with the real editor buffer", () => {
  it("saves CRLF text with one stray LF unchanged apart from the edit", async () => {
    const buffer = new EditorBuffer({ text: "a\r\nb\nc\r\n" });
    const saves: string[] = [];
    const controller = new SaveController({
      locator,
      documentId: "",
      baseDigest: "h:1",
      snapshot: () => buffer.snapshot(""),
      onSaved: (snapshot) => buffer.markClean(snapshot.revision),
      save: async (_l, snapshot) => {
        saves.push(snapshot.text);
        return { kind: "saved", digest: "h:2" };
      },
      drafts: { write: async () => undefined, discard: async () => undefined },
    });
    buffer.dispatch({ changes: { from: 0, insert: "z" } });
    controller.noteChange();
    await advance(1500);
    expect(saves).toEqual(["za\r\nb\nc\r\n"]);
    expect(buffer.isClean).toBe(true);
  });
});
