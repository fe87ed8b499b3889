import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  catalogueTimeoutMs,
  createCatalogueClient,
  type CatalogueClient,
  type CatalogueResult,
} from "./catalogue-client";
import { catalogueFailureTexts, quarryTexts } from "./messages";
import { QuarrySession, shuffleIntervalMs, spinDurationMs } from "./quarry-session";
import type { QuarryItem } from "./records";
import { defaultQuarrySettings, type QuarrySettings } from "./settings";

function quarry(key: string): QuarryItem {
  return {
    quarryKey: key,
    title: `Title ${key}`,
    summary: "",
    depth: { key: "d", label: "Deep" },
    type: { key: "t", label: "Topic" },
    subject: null,
    submenu: null,
  };
}

const ok = <T>(value: T): Promise<CatalogueResult<T>> => Promise.resolve({ ok: true, value });

function catalogue(draws: (QuarryItem | null)[], overrides: Partial<CatalogueClient> = {}) {
  const excluded: (string | null)[] = [];
  const client: CatalogueClient = {
    catalogue: () => ok({ quarries: 3, subjects: 1 }),
    subjects: () => ok([]),
    quarries: () => ok({ total: 3, items: ["a", "b", "c"].map((key) => quarry(key)) }),
    material: (key) => ok({ quarryKey: key, summary: "How it works.", sources: [] }),
    discover: (_scope, exclude) => {
      excluded.push(exclude);
      return ok(draws.shift() ?? null);
    },
    ...overrides,
  };
  return { client, excluded };
}

function session(client: CatalogueClient | null, reduced = false, stored = defaultQuarrySettings) {
  let settings: QuarrySettings = stored;
  const played: string[] = [];
  const discovered: string[] = [];
  const s = new QuarrySession({
    client,
    settings: { read: () => settings, write: (next) => void (settings = next) },
    reducedMotion: () => reduced,
    play: (sound, muted) => void (muted || played.push(sound)),
    random: () => 0.4,
    onDiscovered: (item) => discovered.push(item.quarryKey),
  });
  return { s, played, discovered, settings: () => settings };
}

describe("a Quarry session", () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it("is unavailable at once without a catalogue and never asks for one", async () => {
    const { s } = session(null);
    expect(s.getSnapshot().catalogue).toEqual({
      phase: "unavailable",
      title: "The catalogue is unreachable",
      message: quarryTexts.liveCatalogue,
    });
    await s.load();
    s.spin();
    expect(s.getSnapshot().spinning).toBe(false);
  });

  it.each([
    [
      { kind: "unavailable", message: "Down for stocktaking.", status: 503 },
      quarryTexts.unpublishedTitle,
      "Down for stocktaking.",
    ],
    [
      { kind: "offline", message: "The catalogue answered 502.", status: 502 },
      quarryTexts.unavailableTitle,
      "The catalogue answered 502.",
    ],
    [
      { kind: "not_found", message: "No such shelf.", status: 404 },
      quarryTexts.unavailableTitle,
      quarryTexts.liveCatalogue,
    ],
    [
      { kind: "offline", message: "The catalogue is unreachable." },
      quarryTexts.unavailableTitle,
      quarryTexts.liveCatalogue,
    ],
  ] as const)(
    "shows a loading failure %j with its title and text",
    async (error, title, message) => {
      const { client } = catalogue([], { catalogue: () => Promise.resolve({ ok: false, error }) });
      const { s } = session(client);
      await s.load();
      expect(s.getSnapshot().catalogue).toEqual({ phase: "unavailable", title, message });
    },
  );

  it("shows a drawn item without counting it, then shuffles for the full spin before landing", async () => {
    const { client, excluded } = catalogue([quarry("first"), quarry("second")]);
    const { s, played, discovered } = session(client);
    await s.load();
    expect(s.getSnapshot()).toMatchObject({
      item: { quarryKey: "first" },
      discovered: false,
      discoveredCount: 0,
    });
    expect(s.canStart()).toBe(false);

    s.spin();
    await vi.advanceTimersByTimeAsync(0);
    const titles: (string | null)[] = [];
    for (let t = 0; t < spinDurationMs - shuffleIntervalMs; t += shuffleIntervalMs) {
      await vi.advanceTimersByTimeAsync(shuffleIntervalMs);
      titles.push(s.getSnapshot().shuffleTitle);
    }
    // The answer came at once, but the spin still shuffles until its time is up.
    expect(s.getSnapshot().spinning).toBe(true);
    expect(titles.every((title, i) => title !== null && title !== titles[i - 1])).toBe(true);
    await vi.advanceTimersByTimeAsync(shuffleIntervalMs);
    expect(s.getSnapshot()).toMatchObject({
      spinning: false,
      landing: { kind: "discovered" },
      item: { quarryKey: "second" },
      discovered: true,
      discoveredCount: 1,
    });
    expect(excluded).toEqual([null, "first"]);
    expect(played).toEqual(["spin", "land"]);
    expect(discovered).toEqual(["second"]);
  });

  it.each([
    ["with an item shown", quarry("shown"), "only"],
    ["with nothing shown", null, "none"],
  ] as const)("lands on an empty answer %s as %s", async (_name, drawn, kind) => {
    const { client } = catalogue([drawn, null]);
    const { s } = session(client, true);
    await s.load();
    s.spin();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.getSnapshot()).toMatchObject({ spinning: false, landing: { kind }, item: drawn });
  });

  it("keeps the item and shows the failure when a spin fails", async () => {
    const { client } = catalogue([quarry("kept")]);
    client.discover = (_scope, exclude) =>
      exclude === null
        ? ok(quarry("kept"))
        : Promise.resolve({
            ok: false,
            error: { kind: "offline", message: "The catalogue is unreachable." },
          });
    const { s } = session(client, true);
    await s.load();
    s.spin();
    await vi.advanceTimersByTimeAsync(0);
    expect(s.getSnapshot()).toMatchObject({
      landing: { kind: "error", message: "The catalogue is unreachable." },
      item: { quarryKey: "kept" },
    });
  });

  it("lands a spin the catalogue never answers on its failure after 15 s, and spins again", async () => {
    const { client } = catalogue([quarry("kept")]);
    const hanging = createCatalogueClient(
      "http://127.0.0.1:9/api/quarry",
      (_url, init) =>
        new Promise((_done, fail) =>
          init.signal?.addEventListener("abort", () => fail(new Error("aborted"))),
        ),
    );
    let hang = false;
    client.discover = (scope, exclude) =>
      hang ? hanging.discover(scope, exclude) : ok(quarry("kept"));
    const { s } = session(client, true);
    await s.load();
    hang = true;
    s.spin();
    await vi.advanceTimersByTimeAsync(catalogueTimeoutMs - 1);
    expect(s.getSnapshot().spinning).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.getSnapshot()).toMatchObject({
      spinning: false,
      landing: { kind: "error", message: catalogueFailureTexts.unreachable },
      item: { quarryKey: "kept" },
    });
    hang = false;
    s.spin();
    expect(s.getSnapshot().spinning).toBe(true);
  });

  it("runs a deep session through research, explaining and completion", async () => {
    const { client } = catalogue([null, quarry("deep")]);
    const { s, played } = session(client, true);
    await s.load();
    s.spin();
    await vi.advanceTimersByTimeAsync(0);
    s.setMode("deep");
    s.setMinutes("deep", 2.4);
    s.start();
    expect(s.getSnapshot()).toMatchObject({
      stage: "researching",
      timer: { phase: "running", remainingMs: 120_000 },
    });
    expect(s.canSpin()).toBe(false);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(s.getSnapshot()).toMatchObject({ stage: "ready", material: { phase: "loaded" } });
    s.startExplaining();
    s.explained();
    expect(s.getSnapshot().stage).toBe("completed");
    expect(played.at(-1)).toBe("complete");
    expect(s.canSpin()).toBe(true);
  });

  it("stores a changed duration as its mode's default and plays nothing when muted", async () => {
    const { client } = catalogue([null, quarry("x")]);
    const { s, played, settings } = session(client, true);
    s.setMinutes("spot", 12);
    expect(settings()).toEqual({ spotDefault: 10, deepDefault: 30, muted: false });
    expect(s.getSnapshot()).toMatchObject({ minutes: { spot: 10 }, savedFor: "spot" });
    s.setMuted(true);
    await s.load();
    s.spin();
    await vi.advanceTimersByTimeAsync(0);
    s.start();
    s.explained();
    expect(s.getSnapshot().stage).toBe("completed");
    expect(played).toEqual([]);
    expect(settings().muted).toBe(true);
  });
});
