import { describe, expect, it } from "vitest";
import { VaultChangeEvents, vaultChangedEvent, type VaultChange } from "./change-events";
import { deferred, TestTransport } from "./test-transport";
import type { Transport, Unsubscribe } from "./transport";

describe("the change event hub", () => {
  it("notifies the subscribers of each changed locator", () => {
    const transport = new TestTransport();
    const events = new VaultChangeEvents(transport);
    const seen: string[] = [];
    events.subscribe("v1:notes/a.md", () => seen.push("a"));
    events.subscribe("v1:b.md", () => seen.push("b"));
    events.subscribe("v2:notes/a.md", () => seen.push("other vault"));
    transport.emit(vaultChangedEvent, { vaultId: "v1", paths: ["notes/a.md", "c.md"] });
    expect(seen).toEqual(["a"]);
  });

  it("tells every subscriber and every overflow subscriber when the path list is empty", () => {
    const transport = new TestTransport();
    const events = new VaultChangeEvents(transport);
    const seen: VaultChange[] = [];
    events.subscribe("v1:a.md", (c) => seen.push(c));
    events.subscribe("v2:b.md", (c) => seen.push(c));
    events.subscribeOverflow((c) => seen.push(c));
    transport.emit(vaultChangedEvent, { vaultId: "v1", paths: [] });
    expect(seen).toEqual([
      { vaultId: "v1", overflow: true },
      { vaultId: "v1", overflow: true },
      { vaultId: "v1", overflow: true },
    ]);
  });

  it("ignores payloads it cannot read", () => {
    const transport = new TestTransport();
    const events = new VaultChangeEvents(transport);
    let calls = 0;
    events.subscribe("v1:a.md", () => calls++);
    for (const payload of [null, "x", { vaultId: "v1" }, { paths: ["a.md"] }])
      transport.emit(vaultChangedEvent, payload);
    expect(calls).toBe(0);
  });

  it("keeps one native listener while anyone subscribes and releases it with the last", () => {
    const transport = new TestTransport();
    const events = new VaultChangeEvents(transport);
    const first = events.subscribe("v1:a.md", () => {});
    const second = events.subscribeOverflow(() => {});
    expect(transport.listenCalls).toBe(1);
    first();
    expect(transport.unlistenCalls).toBe(0);
    second();
    expect(transport.unlistenCalls).toBe(1);
    expect(events.listening).toBe(false);
    events.subscribe("v1:a.md", () => {});
    expect(transport.listenCalls).toBe(2);
  });

  it("drops a listener that arrives after it was released", async () => {
    const arrival = deferred<Unsubscribe>();
    let dropped = 0;
    const transport: Transport = {
      available: true,
      invoke: () => Promise.resolve(null),
      listen: () => arrival.promise,
    };
    const events = new VaultChangeEvents(transport);
    events.subscribe("v1:a.md", () => {})();
    arrival.resolve(() => dropped++);
    await arrival.promise;
    await Promise.resolve();
    expect(dropped).toBe(1);
  });
});
