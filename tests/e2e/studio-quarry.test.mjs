// Quarry in the real window. The program as built configures no catalogue: its Quarry tab says
// the catalogue is unreachable and nothing leaves the program, even with a catalogue listening on
// loopback and named in its environment. The catalogue test program, given that catalogue, runs a
// session from the spin to the explanation. A Quarry block inserted from the slash menu is stored
// with an empty object.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { testLimit, waitFor } from "./lib/harness.mjs";
import {
  click,
  find,
  keys,
  openNewVault,
  persistentFolder,
  startStudio,
  typeInto,
  waitForSelector,
} from "./lib/studio.mjs";

const studioOrigin = "tavo://localhost";

function item(key, title) {
  return {
    quarryKey: key,
    title,
    summary: `What ${title.toLowerCase()} is about.`,
    depth: { key: "intro", label: "Introductory" },
    type: { key: "concept", label: "Concept" },
    subject: { key: "earth", label: "Earth" },
    submenu: null,
  };
}

const items = [
  item("q-tides", "Tides"),
  item("q-monsoon", "Monsoons"),
  item("q-dunes", "Singing dunes"),
];

/**
 * A catalogue on a loopback port: answers the paths the Studio asks for and records every
 * request with its Accept header. `discover` draws the first item not excluded.
 */
async function startCatalogue(t) {
  const requests = [];
  const server = createServer((request, response) => {
    const url = new URL(request.url, "http://catalogue");
    requests.push({ path: url.pathname, query: url.search, accept: request.headers.accept });
    const send = (status, body) => {
      const headers = { "content-type": "application/json" };
      // Only the Studio's own origin may read the answers.
      if (request.headers.origin === studioOrigin) {
        headers["access-control-allow-origin"] = studioOrigin;
      }
      response.writeHead(status, headers).end(JSON.stringify(body));
    };
    const path = url.pathname.replace(/^\/api\/quarry/, "");
    if (path === "/catalogue")
      return send(200, { counts: { quarries: items.length, subjects: 1 } });
    if (path === "/quarries") return send(200, { total: items.length, items });
    if (path === "/discover") {
      const exclude = url.searchParams.get("exclude");
      return send(200, { quarry: items.find((i) => i.quarryKey !== exclude) ?? null });
    }
    const material = path.match(/^\/quarries\/([^/]+)$/);
    if (material !== null) {
      return send(200, {
        quarryKey: decodeURIComponent(material[1]),
        summary: "The moon pulls the near ocean; the far side bulges too.",
        sources: [
          {
            sourceKey: "s1",
            title: "Tide tables explained",
            url: null,
            publisher: "Harbour Press",
          },
        ],
      });
    }
    return send(404, { error: { message: "No such shelf." } });
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  t.after(() => new Promise((done) => server.close(done)));
  return { base: `http://127.0.0.1:${server.address().port}/api/quarry`, requests };
}

/** What a fetch from the page came to: "answered" or "refused" (policy or network). */
async function pageFetch(app, url) {
  const result = await app.evaluate(
    `return await fetch(${JSON.stringify(url)}).then(() => "answered", () => "refused");`,
  );
  assert.ok(result.ok, result.error);
  return result.value;
}

async function openQuarryTab(app) {
  await click(app, '#studio-rail button[data-destination="quarry"]');
  await waitForSelector(app, ".quarry-page .quarry");
}

test("Quarry without a catalogue", testLimit, async (t) => {
  const catalogue = await startCatalogue(t);
  const place = persistentFolder(t);
  const app = await startStudio(t, {
    folder: place.folder,
    // The program takes no configuration from its environment: this address must stay unused.
    env: { GSETTINGS_BACKEND: "keyfile", TAVO_QUARRY_CATALOGUE: catalogue.base },
  });

  await t.test("the Quarry tab shows the catalogue as unreachable and asks nothing", async () => {
    await openQuarryTab(app);
    await waitForSelector(
      app,
      '.quarry-page .quarry[data-catalogue="unavailable"] .quarry__unavailable-title',
      "The catalogue is unreachable",
    );
    const text = await app.execute(
      `return document.querySelector(".quarry-page .quarry__unavailable")?.textContent;`,
    );
    assert.ok(text.includes("Once it answers, this page fills itself."), text);
  });

  await t.test("the page policy refuses a connection to the catalogue's origin", async () => {
    const outcome = await pageFetch(app, `${catalogue.base}/catalogue`);
    assert.equal(outcome, "refused");
  });

  await t.test("a Quarry block from the slash menu is stored as an empty object", async () => {
    const root = app.vaultFolder("Quarry");
    mkdirSync(join(root, "notes"));
    const file = join(root, "notes", "finds.md");
    writeFileSync(file, `---\ntavo_id: doc_${randomUUID()}\n---\n\nFinds.\n`);
    const vaultId = await openNewVault(app, root);
    const folder = `#explorer [role="treeitem"][data-path="notes"]`;
    await waitForSelector(app, folder);
    if ((await find(app, `${folder}[aria-expanded="false"]`)) !== undefined) {
      await click(app, `${folder} .explorer-row__name`);
    }
    await click(app, `#explorer [role="treeitem"][data-path="notes/finds.md"] .explorer-row__name`);
    const tab = `section.document-tab[data-locator="${vaultId}:notes/finds.md"]`;
    const content = `${tab}[data-phase="ready"] .cm-content`;
    await waitForSelector(app, content);
    await typeInto(app, content, `${keys.control}${keys.end}${keys.control}${keys.enter}/quarry`);
    const choice = `.cm-tooltip .slash-menu [data-command-id="tavo.quarry"]`;
    await waitForSelector(app, choice);
    await click(app, choice);
    const stored = await waitFor("the Quarry block on disk", () => {
      const text = readFileSync(file, "utf8");
      return text.includes("```tavo-quarry") ? text : undefined;
    });
    assert.ok(stored.includes("\n```tavo-quarry\n{}\n```\n"), stored);
    assert.ok(!stored.includes("/quarry"), stored);
    await waitForSelector(
      app,
      `${tab} .block-frame[data-kind="quarry"] .quarry-block`,
      "Connect the catalogue to discover another Quarry.",
    );
  });

  await t.test("no request reached the catalogue", () => {
    assert.deepEqual(catalogue.requests, []);
  });
});

test("a Quarry session against a loopback catalogue", testLimit, async (t) => {
  const variant = join(dirname(process.env.TAVO_BINARY ?? ""), "tavo-catalogue-test");
  assert.ok(existsSync(variant), `the catalogue test program is built beside tavo: ${variant}`);
  const catalogue = await startCatalogue(t);
  const app = await startStudio(t, {
    env: { TAVO_E2E_BINARY: variant, TAVO_QUARRY_CATALOGUE: catalogue.base },
  });
  const quarry = ".quarry-page .quarry";

  await t.test("the page may reach the catalogue's origin and no other", async () => {
    const elsewhere = await startCatalogue(t);
    assert.equal(await pageFetch(app, `${elsewhere.base}/catalogue`), "refused");
    assert.deepEqual(elsewhere.requests, []);
  });

  await t.test("loads the catalogue and shows a drawn item", async () => {
    await openQuarryTab(app);
    await waitForSelector(
      app,
      `${quarry}[data-catalogue="ready"] .quarry__item[data-quarry-key="q-tides"]`,
    );
    const paths = catalogue.requests.map((r) => r.path);
    assert.ok(paths.includes("/api/quarry/catalogue"), paths.join(" "));
    assert.ok(paths.includes("/api/quarry/discover"), paths.join(" "));
    assert.ok(catalogue.requests.every((r) => r.accept === "application/json"));
    const pool = catalogue.requests.find((r) => r.path === "/api/quarry/quarries");
    assert.equal(pool?.query, "?limit=24&offset=0");
  });

  await t.test("a shorter duration is kept for next time", async () => {
    const minutes = `${quarry} .quarry__modes input[type="number"]`;
    await typeInto(app, minutes, `${keys.control}a${keys.control}1`);
    await waitForSelector(app, `${quarry} .quarry__modes [role="status"]`, "Saved for next time.");
    const stored = await app.execute(`return localStorage.getItem("tavo-quarry");`);
    assert.equal(JSON.parse(stored).spotDefault, 1);
  });

  await t.test(
    "a spin discovers another item, and the session runs to the explanation",
    async () => {
      await click(app, `${quarry} button.quarry__button--primary`, "Spin");
      await waitForSelector(
        app,
        `${quarry} .quarry__landing[data-landing="discovered"]`,
        "Discovered",
      );
      await waitForSelector(app, `${quarry} .quarry__item[data-quarry-key="q-monsoon"]`);
      const spin = catalogue.requests.filter((r) => r.path === "/api/quarry/discover").at(-1);
      assert.equal(spin?.query, "?exclude=q-tides");

      await click(app, `${quarry} button:not([disabled])`, "Start 1 min session");
      await waitForSelector(
        app,
        `${quarry} [data-stage="speaking"]`,
        "Explain the Quarry out loud",
      );
      const clock = await app.execute(
        `return document.querySelector(arguments[0])?.textContent;`,
        `${quarry} [role="timer"]`,
      );
      assert.match(clock ?? "", /^0[01]:\d\d$/);
      await click(app, `${quarry} button`, "I explained it");
      await waitForSelector(
        app,
        `${quarry} [data-stage="completed"]`,
        "Explained. Here is how the catalogue puts it.",
      );
      await waitForSelector(app, `${quarry} .quarry__material`, "Tide tables explained");
      assert.ok(catalogue.requests.some((r) => r.path === "/api/quarry/quarries/q-monsoon"));
    },
  );
});
