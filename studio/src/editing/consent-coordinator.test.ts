import { describe, expect, it, vi } from "vitest";
import { answerExitRequest } from "../shell/window-exit";
import { deferred } from "../vault/test-transport";
import {
  ConsentCoordinatorStore,
  type ConsentTarget,
  type TargetAnswer,
  type TargetProtection,
} from "./consent-coordinator";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

/** An editor whose protection the test sets; `current` says whether its recovery copy holds. */
function editor(protection: TargetProtection, text = "text") {
  const state = {
    protection,
    current: true,
    frozen: false,
    focused: 0,
    active: false,
    protects: 0,
    fail: false,
    hold: null as Promise<void> | null,
  };
  const target: ConsentTarget = {
    async protect(): Promise<TargetAnswer> {
      state.protects += 1;
      if (state.hold !== null) await state.hold;
      if (state.fail) throw new Error("no answer");
      return { protection: state.protection, isCurrent: () => state.current };
    },
    currentText: () => text,
    freeze: (frozen) => {
      state.frozen = frozen;
    },
    restoreFocus: () => {
      state.focused += 1;
    },
    isActive: () => state.active,
  };
  return { target, state };
}

function request(coordinator: ConsentCoordinatorStore, key: string, present = () => true) {
  const outcome = { committed: 0, cancelled: 0 };
  coordinator.request({
    key,
    title: "Close notes",
    stillPresent: present,
    commit: () => (outcome.committed += 1),
    cancelled: () => (outcome.cancelled += 1),
  });
  return outcome;
}

function requestAll(coordinator: ConsentCoordinatorStore, title = "Close Vault") {
  const outcome = { committed: 0, cancelled: 0 };
  coordinator.requestAll({
    title,
    commit: () => (outcome.committed += 1),
    cancelled: () => (outcome.cancelled += 1),
  });
  return outcome;
}

describe("asking one editor", () => {
  it("commits at once for a key no editor registered", () => {
    const coordinator = new ConsentCoordinatorStore();
    expect(request(coordinator, "nobody")).toEqual({ committed: 1, cancelled: 0 });
  });

  it.each<[TargetProtection, number, string | null]>([
    ["saved", 1, null],
    ["empty", 1, null],
    ["recovery-only", 0, "recovery-only"],
    ["unprotected", 0, "unprotected"],
  ])("with protection %s commits %i times and shows %s", async (protection, commits, kind) => {
    const coordinator = new ConsentCoordinatorStore();
    coordinator.register("doc", editor(protection).target);
    const outcome = request(coordinator, "doc");
    await settle();
    expect(outcome.committed).toBe(commits);
    expect(coordinator.getSnapshot()?.kind ?? null).toBe(kind);
    if (kind !== null) expect(coordinator.getSnapshot()?.title).toBe("Close notes");
  });

  it("counts a failed protection, or a recovery copy no longer current, as unprotected", async () => {
    const coordinator = new ConsentCoordinatorStore();
    const failing = editor("saved");
    failing.state.fail = true;
    const stale = editor("recovery-only");
    stale.state.current = false;
    coordinator.register("a", failing.target);
    coordinator.register("b", stale.target);
    request(coordinator, "a");
    await settle();
    expect(coordinator.getSnapshot()?.kind).toBe("unprotected");
    request(coordinator, "b");
    await settle();
    expect(coordinator.getSnapshot()?.kind).toBe("unprotected");
  });

  it("closes with the recovery copy only while it covers the latest text", async () => {
    const coordinator = new ConsentCoordinatorStore();
    const doc = editor("recovery-only");
    coordinator.register("doc", doc.target);
    const outcome = request(coordinator, "doc");
    await settle();
    doc.state.current = false;
    coordinator.closeWithRecoveryCopy();
    expect(outcome.committed).toBe(0);
    expect(coordinator.getSnapshot()?.kind).toBe("unprotected");
    doc.state.current = true;
    coordinator.retry();
    await settle();
    coordinator.closeWithRecoveryCopy();
    expect(outcome.committed).toBe(1);
    expect(coordinator.getSnapshot()).toBeNull();
  });

  it("turns a showing notice to unprotected when the writer edits that document", async () => {
    const coordinator = new ConsentCoordinatorStore();
    coordinator.register("doc", editor("recovery-only").target);
    coordinator.register("other", editor("recovery-only").target);
    request(coordinator, "doc");
    await settle();
    coordinator.changed("other");
    expect(coordinator.getSnapshot()?.kind).toBe("recovery-only");
    coordinator.changed("doc");
    expect(coordinator.getSnapshot()?.kind).toBe("unprotected");
  });

  it("keeps editing: the caller hears of it and the editor gets the focus back", async () => {
    const coordinator = new ConsentCoordinatorStore();
    const doc = editor("unprotected");
    coordinator.register("doc", doc.target);
    const outcome = request(coordinator, "doc");
    await settle();
    coordinator.cancel();
    expect(outcome).toEqual({ committed: 0, cancelled: 1 });
    expect(doc.state.focused).toBe(1);
    expect(coordinator.getSnapshot()).toBeNull();
  });

  it("shows the notice busy while protection is retried, then commits once saved", async () => {
    const coordinator = new ConsentCoordinatorStore();
    const doc = editor("unprotected");
    coordinator.register("doc", doc.target);
    const outcome = request(coordinator, "doc");
    await settle();
    const hold = deferred<void>();
    doc.state.hold = hold.promise;
    doc.state.protection = "saved";
    coordinator.retry();
    expect(coordinator.getSnapshot()).toMatchObject({ busy: true, kind: "unprotected" });
    hold.resolve();
    await settle();
    expect(outcome.committed).toBe(1);
  });

  it("cancels a request whose caller has moved on, and the previous request for a new one", async () => {
    const coordinator = new ConsentCoordinatorStore();
    coordinator.register("a", editor("unprotected").target);
    coordinator.register("b", editor("saved").target);
    let present = true;
    const first = request(coordinator, "a", () => present);
    await settle();
    const second = request(coordinator, "b");
    expect(first.cancelled).toBe(1);
    await settle();
    expect(second.committed).toBe(1);
    const third = request(coordinator, "a", () => present);
    present = false;
    await settle();
    expect(third).toEqual({ committed: 0, cancelled: 1 });
  });

  it("asks an editor once while its protection is being computed", async () => {
    const coordinator = new ConsentCoordinatorStore();
    const doc = editor("saved");
    const hold = deferred<void>();
    doc.state.hold = hold.promise;
    coordinator.register("doc", doc.target);
    coordinator.register("tab-3", doc.target);
    request(coordinator, "doc");
    const second = request(coordinator, "tab-3");
    hold.resolve();
    await settle();
    expect(doc.state.protects).toBe(1);
    expect(second.committed).toBe(1);
  });
});

describe("copying the current text", () => {
  it.each([
    ["the clipboard takes it", true, "copied"],
    ["the clipboard refuses", false, "failed"],
  ])("reports when %s", async (_name, works, outcome) => {
    const writeText = vi.fn(async () => {
      if (!works) throw new Error("denied");
    });
    const coordinator = new ConsentCoordinatorStore({ writeText });
    coordinator.register("a", editor("unprotected", "first").target);
    coordinator.register("b", editor("recovery-only", "second").target);
    requestAll(coordinator);
    await settle();
    await coordinator.copy();
    expect(writeText).toHaveBeenCalledWith("first\n\n---\n\nsecond");
    expect(coordinator.getSnapshot()?.copy).toBe(outcome);
  });
});

describe("asking every editor at once", () => {
  it("takes the worst protection of all, and freezes everyone until released", async () => {
    const coordinator = new ConsentCoordinatorStore();
    const saved = editor("saved");
    const copy = editor("recovery-only");
    coordinator.register("a", saved.target);
    coordinator.register("tab-1", saved.target);
    coordinator.register("b", copy.target);
    const outcome = requestAll(coordinator, "Open Vault");
    await settle();
    expect(coordinator.getSnapshot()).toMatchObject({ title: "Open Vault", kind: "recovery-only" });
    coordinator.closeWithRecoveryCopy();
    expect(outcome.committed).toBe(1);
    expect([saved.state.frozen, copy.state.frozen]).toEqual([true, true]);
    coordinator.release();
    expect([saved.state.frozen, copy.state.frozen]).toEqual([false, false]);
  });

  it("turns a second request away while the first is still valid", async () => {
    const coordinator = new ConsentCoordinatorStore();
    coordinator.register("a", editor("unprotected").target);
    const first = requestAll(coordinator);
    await settle();
    const second = requestAll(coordinator);
    expect(second).toEqual({ committed: 0, cancelled: 1 });
    expect(first.cancelled).toBe(0);
    expect(coordinator.getSnapshot()).not.toBeNull();
  });

  it("is cancelled when the set of editors changed while it was computed", async () => {
    const coordinator = new ConsentCoordinatorStore();
    const doc = editor("saved");
    const hold = deferred<void>();
    doc.state.hold = hold.promise;
    coordinator.register("a", doc.target);
    const outcome = requestAll(coordinator);
    coordinator.register("b", editor("saved").target);
    hold.resolve();
    await settle();
    expect(outcome).toEqual({ committed: 0, cancelled: 1 });
  });
});

describe("closing TAVO", () => {
  function exitHost(coordinator: ConsentCoordinatorStore, confirm: () => Promise<unknown>) {
    const host = { inert: [] as boolean[], confirms: 0 };
    answerExitRequest({
      consent: () => coordinator,
      confirmExit: () => {
        host.confirms += 1;
        return confirm();
      },
      setInert: (inert) => host.inert.push(inert),
    });
    return host;
  }

  it("confirms the exit without a notice when everything is saved", async () => {
    const coordinator = new ConsentCoordinatorStore();
    coordinator.register("a", editor("saved").target);
    const host = exitHost(coordinator, async () => null);
    await settle();
    expect(host).toEqual({ inert: [true], confirms: 1 });
    expect(coordinator.getSnapshot()).toBeNull();
  });

  it('shows the close notice under "Close TAVO" and does not exit while unprotected', async () => {
    const coordinator = new ConsentCoordinatorStore();
    coordinator.register("a", editor("unprotected").target);
    const host = exitHost(coordinator, async () => null);
    await settle();
    expect(host.confirms).toBe(0);
    expect(coordinator.getSnapshot()).toMatchObject({ title: "Close TAVO", kind: "unprotected" });
  });

  it("restores the page and releases the editors when the exit cannot be confirmed", async () => {
    const coordinator = new ConsentCoordinatorStore();
    const doc = editor("saved");
    coordinator.register("a", doc.target);
    const host = exitHost(coordinator, async () => Promise.reject("no"));
    await settle();
    expect(host.inert).toEqual([true, false]);
    expect(doc.state.frozen).toBe(false);
    const again = exitHost(coordinator, async () => null);
    await settle();
    expect(again.confirms).toBe(1);
  });
});
