import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterEach, describe, expect, it } from "vitest";
import {
  catalogueTimeoutMs,
  catalogueUrl,
  createCatalogueClient,
  failureForStatus,
  type CatalogueFetch,
} from "./catalogue-client";
import { catalogueFailureTexts } from "./messages";

const item = {
  quarryKey: "q-tides",
  title: "Why tides come twice a day",
  summary: "The moon and the bulge on the far side.",
  depth: { key: "intro", label: "Introductory" },
  type: { key: "concept", label: "Concept" },
  subject: { key: "earth", label: "Earth" },
  submenu: null,
};

/** A catalogue that answers every request with one status and body, and records the requests. */
function answering(status: number, body: string) {
  const requests: { url: string; accept: string | undefined }[] = [];
  const fetchJson: CatalogueFetch = (url, init) => {
    requests.push({ url, accept: init.headers["Accept"] });
    return Promise.resolve({ status, ok: status < 300, text: () => Promise.resolve(body) });
  };
  return { requests, client: createCatalogueClient("http://127.0.0.1:9/api/quarry", fetchJson) };
}

describe("catalogue failures by status", () => {
  it.each([
    [404, "not_found"],
    [400, "invalid"],
    [503, "unavailable"],
    [502, "offline"],
    [504, "offline"],
    [500, "failed"],
    [401, "failed"],
    [418, "failed"],
  ] as const)("HTTP %i is %s, with the body's message or the status text", (status, kind) => {
    expect(failureForStatus(status, { error: { message: "Shelf closed." } })).toEqual({
      kind,
      message: "Shelf closed.",
      status,
    });
    for (const body of [null, "text", { error: "flat" }, { error: { message: "" } }]) {
      expect(failureForStatus(status, body)).toEqual({
        kind,
        message: `The catalogue answered ${status}.`,
        status,
      });
    }
  });

  it("reports an unreadable answer to a success as malformed, and no answer as offline", async () => {
    for (const body of ["not json", '{"counts": 3}', "[]"]) {
      const result = await answering(200, body).client.catalogue();
      expect(result).toEqual({
        ok: false,
        error: { kind: "failed", message: catalogueFailureTexts.malformed },
      });
    }
    const refused = createCatalogueClient("/api/quarry", () => Promise.reject(new TypeError("x")));
    expect(await refused.subjects()).toEqual({
      ok: false,
      error: { kind: "offline", message: "The catalogue is unreachable." },
    });
  });

  it("maps an error status even when its body is not JSON", async () => {
    const result = await answering(503, "<html>down</html>").client.material("q-tides");
    expect(result).toEqual({
      ok: false,
      error: { kind: "unavailable", message: "The catalogue answered 503.", status: 503 },
    });
  });
});

describe("catalogue requests", () => {
  it("leaves empty parameters out and keeps the base's path", () => {
    expect(
      catalogueUrl("http://h/api/quarry/", "/quarries", {
        subject: "earth",
        submenu: "",
        limit: 24,
        offset: 0,
      }),
    ).toBe("http://h/api/quarry/quarries?subject=earth&limit=24&offset=0");
    expect(catalogueUrl("/api/quarry", "/discover", { subject: null, exclude: undefined })).toBe(
      "/api/quarry/discover",
    );
  });

  it("asks for JSON on every path and reads the fields it uses", async () => {
    const { client, requests } = answering(
      200,
      JSON.stringify({
        counts: { quarries: 120, subjects: 7 },
        quarry: item,
        total: 1,
        items: [item, { title: "no key" }],
      }),
    );
    expect(await client.catalogue()).toEqual({ ok: true, value: { quarries: 120, subjects: 7 } });
    const drawn = await client.discover({ subject: "earth", submenu: null }, "q-old");
    expect(drawn.ok && drawn.value?.quarryKey).toBe("q-tides");
    const page = await client.quarries({ subject: null, submenu: null }, { offset: 5 });
    expect(page.ok && page.value.items.map((i) => i.quarryKey)).toEqual(["q-tides"]);
    expect(requests).toEqual([
      { url: "http://127.0.0.1:9/api/quarry/catalogue", accept: "application/json" },
      {
        url: "http://127.0.0.1:9/api/quarry/discover?subject=earth&exclude=q-old",
        accept: "application/json",
      },
      {
        url: "http://127.0.0.1:9/api/quarry/quarries?limit=40&offset=5",
        accept: "application/json",
      },
    ]);
  });

  it("answers a discover without an item as none, and escapes the material's key", async () => {
    const { client, requests } = answering(200, JSON.stringify({ quarry: null }));
    expect(await client.discover({ subject: null, submenu: null }, null)).toEqual({
      ok: true,
      value: null,
    });
    await client.material("a/b?c");
    expect(requests[1]?.url).toBe("http://127.0.0.1:9/api/quarry/quarries/a%2Fb%3Fc");
  });
});

describe("a catalogue that never answers", () => {
  let server: Server | null = null;
  afterEach(async () => {
    server?.closeAllConnections();
    await new Promise((done) => server?.close(done) ?? done(undefined));
    server = null;
  });

  /** A loopback server that takes every request and never answers it. */
  async function silentServer() {
    const pending: IncomingMessage[] = [];
    const arrivals: (() => void)[] = [];
    const abandoned: string[] = [];
    server = createServer((request) => {
      pending.push(request);
      request.socket.on("close", () => abandoned.push(request.url ?? ""));
      arrivals.splice(0).forEach((arrived) => arrived());
    });
    await new Promise<void>((done) => server!.listen(0, "127.0.0.1", done));
    const { port } = server.address() as AddressInfo;
    const arrived = (count: number) =>
      new Promise<void>((done) => {
        const check = () => (pending.length >= count ? done() : arrivals.push(check));
        check();
      });
    return { base: `http://127.0.0.1:${port}/api/quarry`, pending, arrived, abandoned };
  }

  /** Timers the test fires itself: nothing waits out the limit. */
  function manualTimers() {
    const due: { run: () => void; ms: number; cleared: boolean }[] = [];
    return {
      due,
      timers: {
        setTimer: (run: () => void, ms: number) => {
          const timer = { run, ms, cleared: false };
          due.push(timer);
          return timer;
        },
        clearTimer: (timer: unknown) => void ((timer as { cleared: boolean }).cleared = true),
      },
      fire: () => due.filter((t) => !t.cleared).forEach((t) => t.run()),
    };
  }

  it("reports it unreachable at the time limit, drops the request, and lets the next one through", async () => {
    const silent = await silentServer();
    const clock = manualTimers();
    const client = createCatalogueClient(silent.base, undefined, clock.timers);
    const spin = client.discover({ subject: null, submenu: null }, "q-1");
    await silent.arrived(1);
    expect(clock.due.map((t) => t.ms)).toEqual([catalogueTimeoutMs]);
    expect(catalogueTimeoutMs).toBe(15000);
    clock.fire();
    expect(await spin).toEqual({
      ok: false,
      error: { kind: "offline", message: catalogueFailureTexts.unreachable },
    });
    // The next request is not held behind the one that never came back.
    const next = client.catalogue();
    await silent.arrived(2);
    expect(silent.pending[1]?.url).toBe("/api/quarry/catalogue");
    clock.fire();
    expect((await next).ok).toBe(false);
    await new Promise<void>((done) => {
      const check = () => (silent.abandoned.length >= 1 ? done() : setTimeout(check, 5));
      check();
    });
    expect(silent.abandoned.length).toBeGreaterThanOrEqual(1);
  });

  it("clears the limit once an answer came", async () => {
    const clock = manualTimers();
    const client = createCatalogueClient(
      "http://127.0.0.1:9/api/quarry",
      () => Promise.resolve({ status: 200, ok: true, text: () => Promise.resolve("{}") }),
      clock.timers,
    );
    await client.subjects();
    expect(clock.due.map((t) => t.cleared)).toEqual([true]);
  });
});
